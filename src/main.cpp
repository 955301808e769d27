// The launcher's process entry: hands over to the library's start-up.
#include "lib.hpp"

int main() {
  vesko::run();
}
