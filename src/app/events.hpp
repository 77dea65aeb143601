// Application events, as delivered to the application's event callback.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "app/result.hpp"
#include "url/url.hpp"

namespace vantrel {

namespace event {

struct Ready {};

// A listener may refuse the exit through the reply channel; a channel dropped unanswered is consent.
class ExitReply {
 public:
  void refuse() { refused_ = true; }
  bool refused() const { return refused_; }

 private:
  bool refused_ = false;
};

struct ExitRequested {
  std::optional<int> code;  // absent when the last window closed
  std::shared_ptr<ExitReply> reply;
};

struct Exit {};

enum class WindowEventKind { CloseRequested, Destroyed, Focused, Moved, Resized };

struct Window {
  std::string label;
  WindowEventKind kind;
};

struct WebView {
  std::string label;
  std::string what;
};

struct MainEventsCleared {};

struct UrlsOpened {
  std::vector<url::Url> urls;
};

struct Reopen {
  bool has_visible_windows;
};

struct Menu {
  std::string item_id;
};

}  // namespace event

using AppEvent = std::variant<event::Ready, event::ExitRequested, event::Exit, event::Window, event::WebView,
                              event::MainEventsCleared, event::UrlsOpened, event::Reopen, event::Menu>;

// A failing callback is a fatal error (see Application).
using EventCallback = std::function<Result<void>(const AppEvent&)>;

}  // namespace vantrel
