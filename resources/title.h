// The filter's menu title "ルメカ", as the 6 bytes of code page 932 that
// FilterGetTitle hands the host. wz_qrl.rc reads this file under code page
// 932 too, so its string table and the settings dialog's caption come from
// the same bytes.
#pragma once

#define WZ_TITLE "\x83\x8B\x83\x81\x83\x4A"
