// Linked into the macOS programs built on Linux only (cmake/toolchains/macos-cross.cmake), in place of
// the one function of clang's Darwin runtime library that `@available` checks call. That library is part
// of Apple's toolchain, not of the SDK, and Debian's clang has no Darwin build of it. Nothing runs these
// programs here; the answer is never read.
int __isPlatformVersionAtLeast(unsigned platform, unsigned major, unsigned minor, unsigned subminor);

int __isPlatformVersionAtLeast(unsigned platform, unsigned major, unsigned minor, unsigned subminor) {
  (void)platform;
  (void)major;
  (void)minor;
  (void)subminor;
  return 1;
}
