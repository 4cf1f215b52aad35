// The real host whose configuration step fails, for the end-to-end test of that exit path.
#include <stdexcept>

#include "lib/run.h"

int main() {
    velko::run_with_config([]() -> velko::platform::AppConfig {
        throw std::runtime_error("configuration refused by the test host");
    });
}
