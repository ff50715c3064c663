#include <iostream>

int main() {
  std::cout << "Version: baseline\n";
  return 0;
}
