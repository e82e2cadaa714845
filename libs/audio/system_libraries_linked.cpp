// libopenmpt linked into the library (Windows): the same table of entry
// points as the one opened by name elsewhere, always there.
#include "audio/system_libraries.h"

namespace {

const OpenmptCalls kLinked{
    ::openmpt_log_func_silent,
    ::openmpt_error_func_store,
    ::openmpt_module_create2,
    ::openmpt_module_create_from_memory2,
    ::openmpt_module_destroy,
    ::openmpt_module_get_metadata,
    ::openmpt_free_string,
    ::openmpt_module_get_num_orders,
    ::openmpt_module_set_repeat_count,
    ::openmpt_module_ctl_set_text,
    ::openmpt_module_set_render_param,
    ::openmpt_module_read_interleaved_float_stereo,
    ::openmpt_module_set_position_order_row,
    ::openmpt_module_get_current_order,
    ::openmpt_module_get_current_row,
};

}  // namespace

const OpenmptCalls* LoadOpenmpt() { return &kLinked; }
const OpenmptCalls& Openmpt() { return kLinked; }
