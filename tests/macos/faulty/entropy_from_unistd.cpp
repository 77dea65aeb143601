// On macOS getentropy is declared in <sys/random.h>, not in <unistd.h> as on glibc.
#include <unistd.h>

#include <cstddef>

int fill(unsigned char* buffer, std::size_t size) {
  return getentropy(buffer, size);
}
