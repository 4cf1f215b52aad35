#include "commands/font_list.h"
#include "lib/command_lists.h"

namespace velko {

namespace {

void list_fonts_command(CommandCall& call) {
    auto fonts = list_fonts(call.shell());
    if (fonts)
        call.answer(std::move(fonts).value());
    else
        call.fail(fonts.error());
}

constexpr CommandEntry k_commands[] = {
    {"list_fonts", list_fonts_command},
};

}  // namespace

std::span<const CommandEntry> font_commands() { return k_commands; }

}  // namespace velko
