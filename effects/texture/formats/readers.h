// The readers of the format families, one file each (formats/<family>.cpp),
// all with the signature of `Reader`; table.cpp puts them in rows.
#pragma once

#include "texture/formats/format.h"

namespace ofx::texture {

bool read_bmp(const Bytes &file, Plan &plan);
bool read_cut(const Bytes &file, Plan &plan);
bool read_dds(const Bytes &file, Plan &plan);
bool read_gif(const Bytes &file, Plan &plan);
bool read_hdr(const Bytes &file, Plan &plan);
bool read_ico(const Bytes &file, Plan &plan);
bool read_iff(const Bytes &file, Plan &plan);
bool read_jpeg(const Bytes &file, Plan &plan);
bool read_jng(const Bytes &file, Plan &plan);
bool read_koala(const Bytes &file, Plan &plan);
bool read_mng(const Bytes &file, Plan &plan);
bool read_pcd(const Bytes &file, Plan &plan);
bool read_pcx(const Bytes &file, Plan &plan);
bool read_pfm(const Bytes &file, Plan &plan);
bool read_png(const Bytes &file, Plan &plan);
// The plan is filled as reading goes on, so after a false return its size and bytes may be half
// done. Rescaling rounds to nearest: with maxval 15, a sample of 7 becomes (7 * 255 + 7) / 15 =
// 119.
bool read_pnm(const Bytes &file, Plan &plan);
// Every check comes before the first write to the plan, so a refusal leaves it untouched. An
// indexed colour count above 256 is taken as 256.
bool read_psd(const Bytes &file, Plan &plan);
// Rows are even in length: five 8-bit pixels take 6 bytes, and 16 once a full map expands them.
bool read_ras(const Bytes &file, Plan &plan);
bool read_sgi(const Bytes &file, Plan &plan);
bool read_tga(const Bytes &file, Plan &plan);
bool read_tiff(const Bytes &file, Plan &plan);
bool read_wbmp(const Bytes &file, Plan &plan);
bool read_webp(const Bytes &file, Plan &plan);
bool read_xbm(const Bytes &file, Plan &plan);
bool read_xpm(const Bytes &file, Plan &plan);

}  // namespace ofx::texture
