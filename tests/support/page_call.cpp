#include "support/page_call.h"

#include <gtest/gtest.h>

namespace velko::testing {

Result<JsonValue> page_call(const ShellHandle& shell, const std::string& command, const std::string& args,
                            const std::string& window) {
    std::optional<Result<JsonValue>> answer;
    int answers = 0;
    bool handled = dispatch_command(shell, Invocation{command, args, window, [&](Result<JsonValue> result) {
                                        ++answers;
                                        answer = std::move(result);
                                    }});
    EXPECT_TRUE(handled) << command;
    EXPECT_EQ(answers, 1) << command;
    return answer.value_or(fail("no answer"));
}

}  // namespace velko::testing
