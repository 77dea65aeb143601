#include "window/notifications/notification_center.hpp"

#include <algorithm>
#include <iostream>
#include <utility>

#include "url/url.hpp"
#include "window/bridge/json_text.hpp"
#include "window/bridge/page_scripts.hpp"
#include "window/notifications/embedded_scripts.hpp"

namespace vantrel::window {

// The members of one message of the page's script.
struct NotificationMessage {
  std::string key;
  std::string doc;     // random per document, made by the script at document start
  std::string origin;  // the document's origin, read by the script at document start
  std::string type;    // "permission", "show", "close", "badge", "clear-badge"
  std::uint32_t id = 0;
  std::string title;
  std::string body;
  std::string tag;
  bool silent = false;
  std::optional<std::uint32_t> count;
};

namespace {

constexpr std::string_view kPermissionsPlaceholder = "\"@@VANTREL_NOTIFICATION_PERMISSIONS@@\"";

std::optional<NotificationMessage> read_message(std::string_view text) {
  auto object = parse_json_object(text);
  if (!object)
    return std::nullopt;
  NotificationMessage message;
  auto key = object->string_member("key");
  auto doc = object->string_member("doc");
  auto origin = object->string_member("origin");
  auto type = object->string_member("type");
  if (!key || !doc || !origin || !type || doc->empty())
    return std::nullopt;
  message.key = std::move(*key);
  message.doc = std::move(*doc);
  message.origin = std::move(*origin);
  message.type = std::move(*type);
  message.id = object->uint32_member("id").value_or(0);
  message.title = object->string_member("title").value_or("");
  message.body = object->string_member("body").value_or("");
  message.tag = object->string_member("tag").value_or("");
  message.silent = object->uint32_member("silent").value_or(0) != 0;
  message.count = object->uint32_member("count");
  return message;
}

std::string origin_of(std::string_view address) {
  auto parsed = url::parse(address);
  return parsed ? parsed->origin() : std::string();
}

void to_standard_error(std::string_view line) {
  std::cerr << line << '\n';
  std::cerr.flush();
}

}  // namespace

NotificationCenter::NotificationCenter(NotificationConfig config) : config_(std::move(config)) {
  if (!config_.clock)
    config_.clock = [] { return PacingClock::now(); };
  if (!config_.diagnostics)
    config_.diagnostics = to_standard_error;
  pages_ = NotifyingPages{config_.allowed_domain, config_.sign_in_hosts, config_.dashboard_origin};
}

PacingClock::time_point NotificationCenter::now() const {
  return config_.clock();
}

void NotificationCenter::attach(NotificationOutlet* outlet, PermissionStore store) {
  outlet_ = outlet;
  store_ = std::move(store);
}

NotificationPermission NotificationCenter::permission_for(std::string_view origin) const {
  if (config_.setting == NotificationSetting::kOff)
    return NotificationPermission::kDenied;
  if (!may_notify(pages_, origin, true))
    return NotificationPermission::kDenied;
  NotificationPermission stored = store_.get(origin);
  if (stored == NotificationPermission::kGranted && !system_allows_)
    return NotificationPermission::kDenied;
  return stored;
}

Result<std::string> NotificationCenter::script() const {
  auto with_key = substitute_bridge_key(scripts::notifications, config_.key);
  if (!with_key)
    return with_key.error();
  // One line per remembered origin, "<permission> <origin>"; "*" stands for every other origin.
  std::string table;
  if (config_.setting == NotificationSetting::kOff)
    table += "denied *\n";
  for (const auto& [origin, ignored] : store_.entries()) {
    table += permission_name(permission_for(origin));
    table += ' ';
    table += origin;
    table += '\n';
  }
  std::string source = std::move(with_key).value();
  auto at = source.find(kPermissionsPlaceholder);
  if (at == std::string::npos || source.find(kPermissionsPlaceholder, at + 1) != std::string::npos)
    return make_error("Notifications", "the notification script needs one place for its permissions");
  source.replace(at, kPermissionsPlaceholder.size(), json_quote(table));
  return source;
}

std::string_view NotificationCenter::deliver_function_body() {
  return scripts::deliver_notification;
}

std::optional<std::string> NotificationCenter::judge(const NotificationMessage& message,
                                                     const NotificationSender& sender) const {
  if (message.key != config_.key || sender.main_frame == false)
    return std::nullopt;
  if (retired_docs_.contains(message.doc))
    return std::nullopt;
  if (!sender.origin.empty()) {
    // The engine's word for the sender's origin holds over the script's.
    return sender.origin;
  }
  // The engine names no origin: the script's must agree with the page the web view shows, which rules
  // out a document that is on its way out while the next one loads.
  if (message.origin != sender.view_origin)
    return std::nullopt;
  return message.origin;
}

void NotificationCenter::on_message(std::string_view text, const NotificationSender& sender) {
  if (!outlet_)
    return;
  auto message = read_message(text);
  if (!message)
    return;
  auto origin = judge(*message, sender);
  if (!origin)
    return;
  seen_docs_.insert(message->doc);
  if (message->type == "permission") {
    on_permission_request(*origin);
  } else if (message->type == "show") {
    on_show(*message, *origin);
  } else if (message->type == "close") {
    on_page_close(*message);
  } else if (message->type == "badge" || message->type == "clear-badge") {
    // The badge follows who may notify, not whether the user let notifications show.
    if (config_.setting == NotificationSetting::kOff || !may_notify(pages_, *origin, true))
      return;
    badge_origin_ = *origin;
    if (message->type == "clear-badge")
      on_badge(Badge::none());
    else
      on_badge(message->count ? Badge::of(*message->count) : Badge::flag());
  }
}

void NotificationCenter::on_permission_request(const std::string& origin) {
  if (permission_for(origin) != NotificationPermission::kDefault) {
    send_permission(origin);
    return;
  }
  waiting_answer_.push_back(origin);
  if (asking_)
    return;
  asking_ = true;
  outlet_->ask_permission([this](bool granted) { permission_answered(granted); });
}

void NotificationCenter::permission_answered(bool granted) {
  asking_ = false;
  auto waiting = std::move(waiting_answer_);
  waiting_answer_.clear();
  bool changed = false;
  for (const auto& origin : waiting) {
    if (store_.get(origin) == NotificationPermission::kDefault) {
      auto saved =
          store_.set(origin, granted ? NotificationPermission::kGranted : NotificationPermission::kDenied);
      if (!saved)
        config_.diagnostics("Vantrel: the notification permission was not saved: " + saved.error().text());
      changed = true;
    }
    send_permission(origin);
  }
  if (changed)
    outlet_->script_changed();
}

void NotificationCenter::send_permission(const std::string& origin) {
  outlet_->deliver("{\"type\":\"permission\",\"origin\":" + json_quote(origin) +
                   ",\"state\":" + json_quote(permission_name(permission_for(origin))) + "}");
}

void NotificationCenter::send_event(const std::string& doc, std::uint32_t id, std::string_view event) {
  outlet_->deliver("{\"type\":\"event\",\"doc\":" + json_quote(doc) + ",\"id\":" + std::to_string(id) +
                   ",\"event\":" + json_quote(event) + "}");
}

void NotificationCenter::send_event(const Open& open, std::string_view event) {
  send_event(open.doc, open.page_id, event);
}

void NotificationCenter::on_show(const NotificationMessage& message, const std::string& origin) {
  if (permission_for(origin) != NotificationPermission::kGranted) {
    send_event(message.doc, message.id, "error");
    return;
  }
  std::string tag = clean_notification_text(message.tag, kTagLimit);
  std::optional<std::uint64_t> replaces;
  if (!tag.empty()) {
    for (const auto& [id, open] : open_) {
      if (open.origin == origin && open.tag == tag) {
        replaces = id;
        break;
      }
    }
  }
  // A replacement takes no new place among the open ones, but it is a new show all the same.
  std::size_t open_after = open_.size() - (replaces ? 1 : 0);
  if (!rate_.admit(now(), open_after)) {
    send_event(message.doc, message.id, "close");
    return;
  }
  if (replaces)
    open_.erase(*replaces);
  SystemNotification notification;
  notification.id = next_id_++;
  notification.title = clean_notification_text(message.title, kTitleLimit);
  notification.body = clean_notification_text(message.body, kBodyLimit);
  notification.silent = message.silent;
  notification.replaces = replaces;
  open_[notification.id] = Open{message.doc, message.id, origin, tag, false};
  outlet_->show(notification);
}

void NotificationCenter::on_page_close(const NotificationMessage& message) {
  for (auto it = open_.begin(); it != open_.end(); ++it) {
    if (it->second.doc == message.doc && it->second.page_id == message.id) {
      Open open = it->second;
      std::uint64_t id = it->first;
      open_.erase(it);
      outlet_->withdraw(id);
      send_event(open, "close");
      return;
    }
  }
}

void NotificationCenter::on_shown(std::uint64_t id) {
  auto it = open_.find(id);
  if (it == open_.end() || it->second.shown)
    return;
  it->second.shown = true;
  send_event(it->second, "show");
}

void NotificationCenter::on_failed(std::uint64_t id, std::string_view reason) {
  say_once("Vantrel: notifications cannot be shown: " + std::string(reason));
  auto it = open_.find(id);
  if (it == open_.end())
    return;
  Open open = it->second;
  open_.erase(it);
  send_event(open, "error");
}

void NotificationCenter::on_clicked(std::uint64_t id) {
  auto it = open_.find(id);
  if (it != open_.end())
    send_event(it->second, "click");
}

void NotificationCenter::on_closed(std::uint64_t id) {
  auto it = open_.find(id);
  if (it == open_.end())
    return;
  Open open = it->second;
  open_.erase(it);
  send_event(open, "close");
}

void NotificationCenter::on_new_document(std::string_view address) {
  if (!outlet_)
    return;
  // The documents that sent anything so far are gone: late messages of theirs are dropped.
  retired_docs_.merge(seen_docs_);
  seen_docs_.clear();
  auto open = std::move(open_);
  open_.clear();
  for (const auto& [id, ignored] : open)
    outlet_->withdraw(id);
  if (badge_shown_ && origin_of(address) != badge_origin_) {
    badge_.reset();
    badge_shown_ = false;
    outlet_->show_badge(Badge::none());
  }
}

void NotificationCenter::shutdown() {
  if (!outlet_)
    return;
  on_new_document({});
  badge_origin_.clear();
  outlet_ = nullptr;
}

void NotificationCenter::show_badge_now(const Badge& badge) {
  badge_shown_ = badge.kind != Badge::Kind::kNone;
  outlet_->show_badge(badge);
}

void NotificationCenter::on_badge(const Badge& badge) {
  if (auto now_shown = badge_.offer(badge, now())) {
    show_badge_now(*now_shown);
    return;
  }
  auto due = badge_.due();
  if (due && !wake_pending_) {
    wake_pending_ = true;
    auto delay = std::chrono::ceil<std::chrono::milliseconds>(*due - now());
    outlet_->wake_after(std::max(delay, std::chrono::milliseconds(0)));
  }
}

void NotificationCenter::on_wake() {
  wake_pending_ = false;
  if (!outlet_)
    return;
  if (auto badge = badge_.flush(now())) {
    show_badge_now(*badge);
  } else if (auto due = badge_.due()) {
    wake_pending_ = true;
    outlet_->wake_after(
        std::max(std::chrono::ceil<std::chrono::milliseconds>(*due - now()), std::chrono::milliseconds(1)));
  }
}

void NotificationCenter::set_system_permission(bool allowed) {
  if (allowed == system_allows_)
    return;
  system_allows_ = allowed;
  if (!outlet_)
    return;
  outlet_->script_changed();
  for (const auto& [origin, ignored] : store_.entries())
    send_permission(origin);
}

void NotificationCenter::say_once(std::string_view line) {
  if (said_failure_)
    return;
  said_failure_ = true;
  config_.diagnostics(line);
}

}  // namespace vantrel::window
