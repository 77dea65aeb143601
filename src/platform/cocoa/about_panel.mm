// The standard About panel: one option for each value that is present, nothing
// for an absent one. The authors list has no option of its own and is not
// passed.
#if !__has_feature(objc_arc)
#error "Build this file with -fobjc-arc."
#endif

#import "platform/cocoa/cocoa_backend.hpp"

#include <cstring>

#include "platform/about_panel.hpp"

namespace vantrel::platform {
namespace cocoa {
namespace {

// An NSImage of the RGBA pixels (rows top to bottom, not premultiplied), or nil
// when they do not fit the size they claim.
NSImage* _Nullable image_from_rgba(const RgbaImage& icon) {
  const std::size_t row = std::size_t{icon.width} * 4;
  if (icon.width == 0 || icon.height == 0 || icon.pixels.size() != row * icon.height)
    return nil;
  NSBitmapImageRep* rep =
      [[NSBitmapImageRep alloc] initWithBitmapDataPlanes:nullptr
                                              pixelsWide:static_cast<NSInteger>(icon.width)
                                              pixelsHigh:static_cast<NSInteger>(icon.height)
                                           bitsPerSample:8
                                         samplesPerPixel:4
                                                hasAlpha:YES
                                                isPlanar:NO
                                          colorSpaceName:NSDeviceRGBColorSpace
                                            bitmapFormat:NSBitmapFormatAlphaNonpremultiplied
                                             bytesPerRow:static_cast<NSInteger>(row)
                                            bitsPerPixel:32];
  if (!rep || ![rep bitmapData])
    return nil;
  std::memcpy([rep bitmapData], icon.pixels.data(), icon.pixels.size());
  NSImage* image = [[NSImage alloc] initWithSize:NSMakeSize(icon.width, icon.height)];
  [image addRepresentation:rep];
  return image;
}

}  // namespace
}  // namespace cocoa

void show_about_panel(const menu::AboutPanelInfo& info) {
  cocoa::require_main_thread("show_about_panel");
  NSMutableDictionary<NSAboutPanelOptionKey, id>* options = [NSMutableDictionary dictionary];
  if (info.name)
    options[NSAboutPanelOptionApplicationName] = cocoa::to_ns_string(*info.name);
  if (info.version)
    options[NSAboutPanelOptionApplicationVersion] = cocoa::to_ns_string(*info.version);
  if (info.short_version)
    options[NSAboutPanelOptionVersion] = cocoa::to_ns_string(*info.short_version);
  // The panel has no option constant for the copyright line; it reads this
  // plain key.
  if (info.copyright)
    options[@"Copyright"] = cocoa::to_ns_string(*info.copyright);
  if (info.icon) {
    if (NSImage* image = cocoa::image_from_rgba(*info.icon))
      options[NSAboutPanelOptionApplicationIcon] = image;
  }
  if (info.credits) {
    options[NSAboutPanelOptionCredits] =
        [[NSAttributedString alloc] initWithString:cocoa::to_ns_string(*info.credits)];
  }
  [NSApp orderFrontStandardAboutPanelWithOptions:options];
}

}  // namespace vantrel::platform
