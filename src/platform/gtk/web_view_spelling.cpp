// Spelling on WebKitGTK: checked as the user types, in the languages of the user's locale, from the first
// time an element the user can type into gets the focus (src/window/bridge/scripts/editing_focus.js).
// Switching the engine's checker on loads its dictionaries into this process (for US English alone more
// memory than the window's own widgets take); a dashboard that is only read never pays for them, and one
// that is typed into has them before its first key.
#include <string>
#include <vector>

#include "platform/gtk/gtk_backend.hpp"
#include "platform/gtk/spelling_scripts.hpp"
#include "platform/gtk/web_view_handlers.hpp"
#include "window/spelling_languages.hpp"

namespace vantrel::platform::gtk {
namespace {

// The script world and message handler of the editing-focus script.
constexpr const char* kFocusWorld = "vantrel-editing-focus";
constexpr const char* kFocusHandler = "vantrelEditingFocus";
constexpr const char* kSwitchKey = "vantrel-spelling";

// The editing-focus script while it is installed: removed once spell checking is on, so later documents
// carry nothing for it.
struct SpellingSwitch {
  WebKitUserScript* script = nullptr;
  ~SpellingSwitch() {
    if (script)
      webkit_user_script_unref(script);
  }
};

// The dictionaries are loaded before the checker is switched on, so the first word the page asks about
// is checked against them.
void enable_spell_checking(WebKitWebContext* context) {
  std::vector<std::string> names;
  for (const gchar* const* name = g_get_language_names(); name && *name; ++name)
    names.emplace_back(*name);
  std::vector<std::string> languages = spelling_languages(names);
  std::vector<const char*> list;
  for (const auto& language : languages)
    list.push_back(language.c_str());
  list.push_back(nullptr);
  webkit_web_context_set_spell_checking_languages(context, list.data());
  webkit_web_context_set_spell_checking_enabled(context, TRUE);
}

void on_editing_focus(WebKitUserContentManager* content, JSCValue*, gpointer data) {
  auto* view = WEBKIT_WEB_VIEW(data);
  auto* state = static_cast<SpellingSwitch*>(g_object_get_data(G_OBJECT(view), kSwitchKey));
  if (!state || !state->script)
    return;
  WebKitWebContext* context = webkit_web_view_get_context(view);
  if (!webkit_web_context_get_spell_checking_enabled(context))
    enable_spell_checking(context);
  webkit_user_content_manager_remove_script(content, state->script);
  webkit_user_script_unref(state->script);
  state->script = nullptr;
}

}  // namespace

void attach_spelling(WebKitWebView* view) {
  auto* state = new SpellingSwitch{};
  g_object_set_data_full(G_OBJECT(view), kSwitchKey, state,
                         [](gpointer data) { delete static_cast<SpellingSwitch*>(data); });
  state->script = add_world_script(view, kFocusWorld, kFocusHandler, scripts::editing_focus,
                                   G_CALLBACK(on_editing_focus));
}

}  // namespace vantrel::platform::gtk
