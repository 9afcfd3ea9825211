// Versions of the firmware images built into the updater.  The catalogue
// parses them into version words; the SVF ones are kept but not used.
#include "bootstrap.h"

extern "C" {

const char belmar2_machxo2_version[] = "288";
const char belmar2_virtex7_version[] = "2.6.22.1";
const char belmar2_plx_version[] = "1.4.3.1";
const char belmar2_plxca_version[] = "2.2.0.1";
const char belmar2_jed_sdi3g_version[] = "129";
const char belmar2_svf_sdi3g_version[] = "129";
const char belmar2_svf_jtag_version[] = "";
const char belmar2_svf_hotplug_version[] = "";
const char belmar2_svf_pgood_version[] = "";
const char belmar2_svf_powerup_version[] = "";

} // extern "C"
