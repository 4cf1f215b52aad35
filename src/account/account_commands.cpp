#include "account/account_manager.h"
#include "lib/command_lists.h"

namespace velko {

namespace {

void get_account_info_command(CommandCall& call) {
    auto manager = call.state<AccountManager>("manager");
    if (!manager) return;
    call.answer(get_account_info(*manager));
}

void set_account_info_command(CommandCall& call) {
    auto info = call.json("info");
    if (!info) return;
    auto manager = call.state<AccountManager>("manager");
    if (!manager) return;
    // The account holds for this run either way; a store that could not be written is told to the page,
    // which tells the user that the next start will ask for the sign-in again.
    auto saved = set_account_info(*manager, *info);
    if (saved)
        call.answer(nullptr);
    else
        call.fail(saved.error());
    // Signed in after the start, tool windows may be asked for soon: have a loaded view ready for the
    // first one (a start already signed in asks for it at the hand-over, never during the start).
    if (is_logged_in(*manager) && !call.shell()->window_exists("launch")) call.shell()->keep_spare_view();
}

void user_logout_command(CommandCall& call) {
    auto manager = call.state<AccountManager>("manager");
    if (!manager) return;
    user_logout(*manager);
    call.answer(nullptr);
}

constexpr CommandEntry k_commands[] = {
    {"get_account_info", get_account_info_command},
    {"set_account_info", set_account_info_command},
    {"user_logout", user_logout_command},
};

}  // namespace

std::span<const CommandEntry> account_commands() { return k_commands; }

}  // namespace velko
