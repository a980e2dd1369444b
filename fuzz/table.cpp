#include "harness.h"
namespace fuzz {
int print_table(const Inputs &, const std::string &) { return 0; }
}
