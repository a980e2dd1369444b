# The sources of OrvaneFx, listed by hand so that a new file is a visible
# change. Paths are relative to effects/. Read by effects/CMakeLists.txt and
# by the image fuzzer's own clang build (fuzz/images), so both compile the
# same list.
#   ORVANE_CORE_SOURCES  everything but the Windows loader's entry point
#   ORVANE_DLL_SOURCES   what only the Windows DLL itself adds
set(ORVANE_CORE_SOURCES
  draw/draw_exports.cpp
  draw/feedback.cpp
  draw/feedback_exports.cpp
  draw/primitives.cpp
  draw/render_state.cpp
  frame/cpu.cpp
  frame/system.cpp
  frame/vec3_ops.cpp
  mesh/entity.cpp
  mesh/mesh_exports.cpp
  mesh/tangent_kernels.cpp
  mesh/tangents.cpp
  particle/camera.cpp
  particle/kinds.cpp
  particle/live_list.cpp
  particle/particle_exports.cpp
  particle/render.cpp
  particle/valves_emitters.cpp
  texture/convert.cpp
  texture/convert_rows.cpp
  texture/image_file.cpp
  texture/image_load.cpp
  texture/mipmaps.cpp
  texture/pow2_scale.cpp
  texture/setup.cpp
  texture/texture.cpp
  texture/texture_exports.cpp
  texture/units.cpp
  texture/refusal.cpp
  texture/formats/bmp.cpp
  texture/formats/cut.cpp
  texture/formats/dds.cpp
  texture/formats/gif.cpp
  texture/formats/hdr.cpp
  texture/formats/ico.cpp
  texture/formats/iff.cpp
  texture/formats/jpeg.cpp
  texture/formats/pcx.cpp
  texture/formats/pfm.cpp
  texture/formats/png.cpp
  texture/formats/pnm.cpp
  texture/formats/psd.cpp
  texture/formats/ras.cpp
  texture/formats/sgi.cpp
  texture/formats/small_formats.cpp
  texture/formats/table.cpp
  texture/formats/tga.cpp
  texture/formats/tiff.cpp
  texture/formats/wbmp.cpp
  texture/formats/xbm.cpp
  texture/formats/xpm.cpp
  visibility/frustum.cpp
  visibility/frustum_exports.cpp)
set(ORVANE_DLL_SOURCES frame/dll_main.cpp)
