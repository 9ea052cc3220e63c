#include "runtime/game_code.h"

namespace {
constexpr game_code_list no_code = {nullptr, 0, nullptr, 0};
const game_code_list *in_use = &no_code;
}  // namespace

const game_code_list &game_code_in_use() { return *in_use; }

void game_code_install(const game_code_list *list) { in_use = list ? list : &no_code; }
