// libFuzzer target: each input is an image file that Texture_Load reads from
// disk. The first byte picks the file's extension from the selected family's
// table (ORVANE_FUZZ_FAMILY, "all" by default), the rest is the file. The GL
// context is EGL's surfaceless Mesa platform, so no X server is needed.
//
// Extra modes, handled before fuzzing starts:
//   fuzz_images --families                     the families the loader
//                                              decodes (all formats refused:
//                                              left out), one a line
//   fuzz_images --make-corpus OUT FILE...      seeds for the family from files
//                                              whose extension it has
//   fuzz_images --extract INPUT OUT-STEM       the file an input stands for,
//                                              written as OUT-STEM.<ext>
//   fuzz_images --load FILE...                 loads image files by their own
//                                              names: "texture WxH" or "0"
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/glew.h>
#include <FreeImage.h>
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "OrvaneFx.h"
#include "texture/image_check.h"
#include "texture/texture.h"

namespace {

// The GL maximum the loader is shown. llvmpipe accepts 16384 x 16384, whose
// valid RGBA image alone costs 1 GiB in each of four buffers (FreeImage's
// bitmap, the client copy, GL's level 0 and mipmaps): too much per input for
// a fuzzer's memory limit, and nothing a small hostile file needs to reach.
constexpr GLint kFuzzMaxTextureSize = 2048;

struct Family {
  const char *name;
  std::vector<FREE_IMAGE_FORMAT> formats;
};

// Formats grouped by the decoder that reads them.
const std::vector<Family> &families() {
  static const std::vector<Family> table = {
      {"bmp", {FIF_BMP}},     {"ico", {FIF_ICO}},       {"jpeg", {FIF_JPEG}},
      {"mng", {FIF_MNG, FIF_JNG}},                      {"koala", {FIF_KOALA}},
      {"iff", {FIF_LBM}},     {"pnm", {FIF_PBM, FIF_PBMRAW, FIF_PGM, FIF_PGMRAW, FIF_PPM, FIF_PPMRAW}},
      {"pcd", {FIF_PCD}},     {"pcx", {FIF_PCX}},       {"png", {FIF_PNG}},
      {"ras", {FIF_RAS}},     {"tga", {FIF_TARGA}},     {"tiff", {FIF_TIFF}},
      {"wbmp", {FIF_WBMP}},   {"psd", {FIF_PSD}},       {"cut", {FIF_CUT}},
      {"xbm", {FIF_XBM}},     {"xpm", {FIF_XPM}},       {"dds", {FIF_DDS}},
      {"gif", {FIF_GIF}},     {"hdr", {FIF_HDR}},       {"g3", {FIF_FAXG3}},
      {"sgi", {FIF_SGI}},     {"exr", {FIF_EXR}},       {"j2k", {FIF_J2K, FIF_JP2}},
      {"pfm", {FIF_PFM}},     {"pict", {FIF_PICT}},     {"raw", {FIF_RAW}},
      {"webp", {FIF_WEBP}},   {"jxr", {FIF_JXR}},
  };
  return table;
}

std::vector<std::string> extensions;  // of the selected family, without duplicates
std::string work_dir;

void add_extensions(FREE_IMAGE_FORMAT fif) {
  const char *list = FreeImage_GetFIFExtensionList(fif);
  if (list == nullptr) return;
  std::string all = list;
  for (size_t at = 0; at <= all.size();) {
    size_t end = all.find(',', at);
    if (end == std::string::npos) end = all.size();
    const std::string ext = all.substr(at, end - at);
    bool seen = ext.empty();
    for (const std::string &e : extensions) seen = seen || e == ext;
    if (!seen) extensions.push_back(ext);
    at = end + 1;
  }
}

void select_family() {
  const char *env = std::getenv("ORVANE_FUZZ_FAMILY");
  const std::string wanted = env != nullptr && *env != '\0' ? env : "all";
  for (const Family &f : families())
    if (wanted == "all" || wanted == f.name)
      for (FREE_IMAGE_FORMAT fif : f.formats) add_extensions(fif);
  if (extensions.empty()) {
    std::fprintf(stderr, "fuzz_images: unknown family '%s' (--families lists them)\n", wanted.c_str());
    std::exit(2);
  }
}

std::string lower_extension(const std::string &path) {
  const size_t dot = path.rfind('.');
  std::string ext = dot == std::string::npos ? "" : path.substr(dot + 1);
  for (char &c : ext) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return ext;
}

std::vector<uint8_t> read_all(const char *path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool write_all(const std::string &path, const uint8_t *data, size_t size) {
  FILE *f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  const bool ok = std::fwrite(data, 1, size, f) == size;
  return std::fclose(f) == 0 && ok;
}

// Seeds: each file whose extension the family has, behind that extension's index.
int make_corpus(int argc, char **argv, int first) {
  const std::string out = argv[first];
  int made = 0;
  for (int i = first + 1; i < argc; ++i) {
    const std::string ext = lower_extension(argv[i]);
    for (size_t k = 0; k < extensions.size(); ++k) {
      if (extensions[k] != ext) continue;
      std::vector<uint8_t> bytes = read_all(argv[i]);
      bytes.insert(bytes.begin(), static_cast<uint8_t>(k));
      const std::string name = out + "/" + std::to_string(made++) + "." + ext;
      if (!write_all(name, bytes.data(), bytes.size())) return 1;
    }
  }
  return 0;
}

int extract(const char *input, const std::string &stem) {
  const std::vector<uint8_t> bytes = read_all(input);
  if (bytes.empty()) return 1;
  const std::string path = stem + "." + extensions[bytes[0] % extensions.size()];
  if (!write_all(path, bytes.data() + 1, bytes.size() - 1)) return 1;
  std::printf("%s\n", path.c_str());
  return 0;
}

// A current GL context without a window system: Mesa's surfaceless platform.
// Nothing is drawn, so no framebuffer is needed; textures upload as usual.
void make_context() {
  auto get_display = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
  EGLDisplay display = get_display != nullptr
                           ? get_display(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr)
                           : EGL_NO_DISPLAY;
  EGLint major = 0, minor = 0, count = 0;
  EGLConfig config = nullptr;
  const EGLint attributes[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
  if (display == EGL_NO_DISPLAY || !eglInitialize(display, &major, &minor) || !eglBindAPI(EGL_OPENGL_API) ||
      !eglChooseConfig(display, attributes, &config, 1, &count) || count < 1) {
    std::fprintf(stderr, "fuzz_images: no EGL display or config\n");
    std::exit(2);
  }
  EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, nullptr);
  if (context == EGL_NO_CONTEXT || !eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context)) {
    std::fprintf(stderr, "fuzz_images: no EGL context\n");
    std::exit(2);
  }
  // Without an X display GLEW reports GLEW_ERROR_NO_GLX_DISPLAY, yet it has
  // loaded the entry points, which is all the loader needs.
  glewExperimental = GL_TRUE;
  glewInit();
}

// Textures live until the process ends by design; the harness releases
// what the loader made so that any memory still lost is a real leak.
void release(ofx_handle handle) {
  if (auto *t = reinterpret_cast<ofx::Texture *>(handle)) {
    glDeleteTextures(1, &t->glTexture);
    std::free(t->pixels);
    delete t;
  }
}

void remove_work_dir() {
  for (const std::string &ext : extensions) unlink((work_dir + "/in." + ext).c_str());
  rmdir(work_dir.c_str());
}

}  // namespace

// The loader asks GL for its maximum texture size; the fuzz build answers
// with its own smaller one (see kFuzzMaxTextureSize) and forwards the rest.
extern "C" void glGetIntegerv(GLenum pname, GLint *data) {
  using Fn = void (*)(GLenum, GLint *);
  static Fn next = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "glGetIntegerv"));
  next(pname, data);
  if (pname == GL_MAX_TEXTURE_SIZE && *data > kFuzzMaxTextureSize) *data = kFuzzMaxTextureSize;
}

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
  FreeImage_Initialise(FALSE);
  for (int i = 1; i < *argc; ++i) {
    const std::string arg = (*argv)[i];
    if (arg == "--families") {
      for (const Family &f : families()) {
        bool decoded = false;
        for (FREE_IMAGE_FORMAT fif : f.formats) decoded = decoded || ofx::texture::format_use(fif) != ofx::texture::FormatUse::refuse;
        if (decoded) std::printf("%s\n", f.name);
      }
      std::exit(0);
    }
    if (arg == "--make-corpus" && i + 1 < *argc) {
      select_family();
      std::exit(make_corpus(*argc, *argv, i + 1));
    }
    if (arg == "--extract" && i + 2 < *argc) {
      select_family();
      std::exit(extract((*argv)[i + 1], (*argv)[i + 2]));
    }
  }
  select_family();
  make_context();
  Texture_InitSystem();
  for (int i = 1; i + 1 < *argc; ++i) {
    if (std::string((*argv)[i]) != "--load") continue;
    for (int k = i + 1; k < *argc; ++k) {
      const ofx_handle t = Texture_Load((*argv)[k]);
      if (t != 0) std::fprintf(stderr, "%-40s texture %dx%d\n", (*argv)[k], Texture_Width(t), Texture_Height(t));
      else std::fprintf(stderr, "%-40s 0\n", (*argv)[k]);
      release(t);
    }
    std::exit(0);
  }
  // A folder of this process's own in memory: the loader opens files by name.
  work_dir = (access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") + std::string("/orvane-fuzz-images.") +
             std::to_string(getpid());
  mkdir(work_dir.c_str(), 0700);
  std::atexit(remove_work_dir);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1) return 0;
  const std::string path = work_dir + "/in." + extensions[data[0] % extensions.size()];
  if (!write_all(path, data + 1, size - 1)) {
    std::fprintf(stderr, "fuzz_images: cannot write %s\n", path.c_str());
    std::abort();
  }
  release(Texture_Load(path.c_str()));
  return 0;
}
