// Vantrel: the organisation's dashboard in a window of its own.
#include "app/startup.hpp"
#include "window/main_window.hpp"

int main(int argc, char** argv) {
  vantrel::start_application(argc, argv,
                             [](vantrel::Application& app) { return vantrel::create_main_window(app); });
}
