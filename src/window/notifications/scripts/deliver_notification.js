// Hands one message of the shell (its `message` argument, JSON text) to the top document's notification
// script; a document without it (a page loaded since) ignores it.
var notifications = window.__VANTREL_NOTIFICATIONS__;
if (notifications) notifications.deliver(message);
