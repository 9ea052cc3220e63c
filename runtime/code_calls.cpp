// Calls by code address and by function number, over the game's code list in use.
#include "runtime/code_calls.h"

#include "runtime/fault.h"
#include "runtime/game_code.h"

bool (*call_code_elsewhere)(uint32_t code);
void (*program_frame_done)();

namespace {

constexpr uint32_t address_mask = 0xFFFFFF;

} // namespace

uint32_t function_number(uint32_t address)
{
    // The entry points into the list's own array, so the subtraction gives its index; the third
    // entry has number 3.
    const game_code_entry *e = game_code_at(address);
    return e ? static_cast<uint32_t>(e - game_code_in_use().code) + 1 : 0;
}

uint32_t function_address(uint32_t number)
{
    const game_code_list &list = game_code_in_use();
    // Zero is rejected before number - 1 could wrap around.
    if (number == 0 || number > list.code_count || list.code[number - 1].address == unknown_address)
        return 0;
    return list.code[number - 1].address;
}

void call_code(uint32_t address)
{
    const game_code_entry *e = game_code_at(address & address_mask);
    // An entry without a native function falls through to the hook, just like an address not in
    // the list.
    if (e && e->function) {
        e->function();
        return;
    }
    if (call_code_elsewhere && call_code_elsewhere(address))
        return;
    unknown_code(address);
}

void call_function(uint32_t number)
{
    // Numbers below 245 never reach the hook. A larger number that the hook declines fails the
    // next test and ends in the fault.
    if (number >= game_function_count && call_code_elsewhere && call_code_elsewhere(number))
        return;
    const game_code_list &list = game_code_in_use();
    if (number != 0 && number < game_function_count && number < list.function_count &&
        list.functions[number]) {
        list.functions[number]();
        return;
    }
    fault_no_function(number);
}
