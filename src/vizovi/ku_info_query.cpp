// Queries: one number per query code.
#include "ku_info.h"
#include "ku_internal.h"

namespace {

constexpr int query_asks_support = 26; // answers 1 after asking its parameter

} // namespace

extern "C" int ku_query_generic(ku_handle *ku, int *presult, int command, int param)
{
    if (int res = ku_check_handle(ku); res != KU_OK)
        return res;
    oxlink_query rec;
    ku_record_init(&rec);
    rec.query = static_cast<uint32_t>(command);
    rec.param = static_cast<uint32_t>(param);
    int res = ox_driver_call(ku, OXLINK_REQ_QUERY, &rec);
    // The answer is handed back even when the request failed: whatever the
    // driver left there, 0 when it wrote nothing.
    if (presult != nullptr)
        *presult = static_cast<int>(rec.result);
    return res;
}

extern "C" int ku_query(ku_handle *ku, int cmd, int par, int *presult)
{
    if (int res = ku_check_handle(ku); res != KU_OK)
        return res;
    int answer = 0;
    int res = KU_OK;
    if (cmd == KU_QUERY_LIBRARYVERSION) {
        answer = static_cast<int>(ku_library_version_word);
    } else if (cmd == query_asks_support) {
        ku_query(ku, par, 0, nullptr);
        answer = 1;
    } else {
        res = ku_query_generic(ku, &answer, cmd, par);
    }
    if (presult != nullptr)
        *presult = answer;
    return res;
}
