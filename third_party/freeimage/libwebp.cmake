# libwebp from Debian's `libwebp` source package (with Debian's patches),
# built into FreeImage.dll for PluginWebP: the decoder, the encoder and the
# mux and demux containers, and the encoder's sharp RGB-to-YUV conversion. The SIMD files compile to nothing unless the
# target has the instructions (plain i686 has not); their pixels are the
# same as the C code's either way. Threads off.
# Sets LIBWEBP_SOURCE_DIR and makes the object library freeimage_libwebp.
debian_source(libwebp "${PROJECT_BINARY_DIR}/_deps/libwebp-src" "libwebp_*.orig.tar.*" LIBWEBP_SOURCE_DIR
              APPLY_PATCHES)
set(webp ${LIBWEBP_SOURCE_DIR}/src)
file(GLOB webp_sources ${webp}/dec/*.c ${webp}/demux/*.c ${webp}/dsp/*.c ${webp}/enc/*.c ${webp}/mux/*.c
     ${webp}/utils/*.c ${LIBWEBP_SOURCE_DIR}/sharpyuv/*.c)
add_library(freeimage_libwebp OBJECT ${webp_sources})
target_include_directories(freeimage_libwebp PRIVATE ${LIBWEBP_SOURCE_DIR} ${webp})
target_compile_options(freeimage_libwebp PRIVATE -w -O2 -g0)
