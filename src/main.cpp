#include "lib/run.h"

int main() { velko::run(); }
