// The body of the function the shell calls in the page to answer a call that came through the "ipc"
// message handler. The engine passes `id` (the callback's number) and `answer` (the answer as JSON text)
// as arguments, so no script text is ever put together from the answer.
window.__VANTREL_BRIDGE__.runCallback(id, JSON.parse(answer));
