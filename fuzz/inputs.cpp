// The files the harness passes to Texture_Load, Texture_LoadAdv and
// streamFile: images of every bit depth FreeImage writes in PNG, BMP and TGA
// (and a few other formats), then truncated and corrupted copies, and names
// that lead nowhere. Every file is read back with FreeImage here, so the run
// knows which ones FreeImage returns a bitmap for and at what size.
#include <FreeImage.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "harness.h"
#include "test_pictures.h"

namespace fuzz {
namespace {

std::vector<unsigned char> read_all(const std::string &path) {
  std::ifstream f(path, std::ios::binary);
  return std::vector<unsigned char>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

void write_all(const std::string &path, const std::vector<unsigned char> &bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

struct Format {
  FREE_IMAGE_FORMAT fif;
  const char *ext;
};
const Format formats[] = {{FIF_PNG, "png"}, {FIF_BMP, "bmp"},  {FIF_TARGA, "tga"},
                          {FIF_GIF, "gif"}, {FIF_JPEG, "jpg"}, {FIF_PPM, "ppm"}};

// What FreeImage makes of the file, as the library will see it.
void probe(FileInput &f) {
  struct stat st {};
  f.exists = ::stat(f.path.c_str(), &st) == 0;
  f.dir = f.exists && S_ISDIR(st.st_mode);
  f.regular = f.exists && S_ISREG(st.st_mode);
  if (f.regular) f.bytes = read_all(f.path);
  const FREE_IMAGE_FORMAT fif = FreeImage_GetFIFFromFilename(f.path.c_str());
  // Opening a FIFO for reading would wait for a writer.
  if (fif == FIF_UNKNOWN || !f.regular) return;
  FIBITMAP *dib = FreeImage_Load(fif, f.path.c_str(), 0);
  if (dib == nullptr) return;
  f.image = true;
  f.width = static_cast<int>(FreeImage_GetWidth(dib));
  f.height = static_cast<int>(FreeImage_GetHeight(dib));
  FreeImage_Unload(dib);
}

}  // namespace

Inputs make_inputs() {
  Inputs in;
  char tmpl[] = "/tmp/fx_calls.XXXXXX";
  const char *dir = ::mkdtemp(tmpl);
  if (dir == nullptr) {
    std::perror("mkdtemp");
    std::exit(4);
  }
  in.dir = dir;
  auto add = [&](const std::string &name) -> FileInput & {
    in.files.push_back({});
    FileInput &f = in.files.back();
    f.name = name;
    f.path = in.dir + "/" + name;
    return f;
  };

  struct Size {
    int w, h;
  };
  const Size sizes[] = {{1, 1}, {7, 5}, {4096, 1}, {1, 300}};
  std::vector<std::string> sources;  // whole images to truncate and corrupt
  for (const Size &s : sizes) {
    FIBITMAP *base = fxtest::test_picture(s.w, s.h);
    for (const fxtest::Depth &d : fxtest::kDepths) {
      FIBITMAP *dib = d.make(base);
      if (dib == nullptr) continue;
      const unsigned bpp = FreeImage_GetBPP(dib);
      const FREE_IMAGE_TYPE type = FreeImage_GetImageType(dib);
      for (const Format &fmt : formats) {
        const bool ok = type == FIT_BITMAP ? FreeImage_FIFSupportsExportBPP(fmt.fif, static_cast<int>(bpp))
                                           : FreeImage_FIFSupportsExportType(fmt.fif, type);
        if (!ok) continue;
        char name[96];
        std::snprintf(name, sizeof name, "%s_%dx%d.%s", d.tag, s.w, s.h, fmt.ext);
        if (FreeImage_Save(fmt.fif, dib, (in.dir + "/" + name).c_str(), 0)) {
          add(name);
          if (s.w == 7 || s.w == 4096) sources.push_back(name);
        }
      }
      FreeImage_Unload(dib);
    }
    FreeImage_Unload(base);
  }
  {  // wider than GL takes a texture
    FIBITMAP *dib = fxtest::test_picture(20000, 1);
    FreeImage_Save(FIF_PNG, dib, (in.dir + "/24bpp_20000x1.png").c_str(), 0);
    FreeImage_Unload(dib);
    add("24bpp_20000x1.png");
  }

  // Truncated and corrupted copies of the 7 x 5 and wide images.
  for (const std::string &src : sources) {
    const std::vector<unsigned char> bytes = read_all(in.dir + "/" + src);
    const size_t n = bytes.size();
    const size_t cuts[] = {0, 8, 18, n / 2, n > 0 ? n - 1 : 0};
    const char *cut_tags[] = {"empty", "cut8", "cut18", "half", "lastbyte"};
    // FreeImage's BMP and TGA readers take a header cut short as read, with
    // whatever the rest of it holds in memory: a picture of random size, up
    // to gigabytes, whose decoding alone can exhaust memory. Those cuts stay
    // out; PNG's reader notices them.
    const bool header_checked = src.size() > 4 && src.compare(src.size() - 4, 4, ".png") == 0;
    for (int c = 0; c < 5; ++c) {
      if (cuts[c] >= n) continue;
      if (!header_checked && cuts[c] < 64) continue;
      const std::string name = std::string("trunc_") + cut_tags[c] + "_" + src;
      write_all(in.dir + "/" + name, std::vector<unsigned char>(bytes.begin(), bytes.begin() + cuts[c]));
      add(name);
    }
    // Header bytes flipped, and a run in the middle overwritten.
    std::vector<unsigned char> head = bytes, middle = bytes;
    for (size_t i = 10; i < 40 && i < n; ++i) head[i] ^= static_cast<unsigned char>(0x5A + i);
    for (size_t i = n / 2; i < n / 2 + 24 && i < n; ++i) middle[i] = static_cast<unsigned char>(i * 37);
    write_all(in.dir + "/corrupt_head_" + src, head);
    add("corrupt_head_" + src);
    write_all(in.dir + "/corrupt_mid_" + src, middle);
    add("corrupt_mid_" + src);
  }

  // Names that lead to no image.
  {
    const std::vector<unsigned char> png = read_all(in.dir + "/24bpp_7x5.png");
    write_all(in.dir + "/png_named.bmp", png);
    add("png_named.bmp");
    write_all(in.dir + "/noextension", png);
    add("noextension");
    write_all(in.dir + "/text.png", {'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e', '\n'});
    add("text.png");
    write_all(in.dir + "/bytes.bin", {'a', '\r', '\n', 0, 'b', '\n', '\r', 0, 0, 255, 'c'});
    add("bytes.bin");
    ::mkdir((in.dir + "/folder.png").c_str(), 0700);
    add("folder.png");
    // Files that are no regular files: a reader that opens them blindly
    // waits for a writer forever, or reads without end.
    ::mkfifo((in.dir + "/fifo.png").c_str(), 0600);
    add("fifo.png");
    FileInput &device = add("zero.png");
    device.name = "/dev/zero";
    device.path = "/dev/zero";
    add("missing.png");
    add("missing");
    add(std::string(300, 'n') + ".png");  // longer than a file name may be
  }

  // Drop anything FreeImage decodes to a huge picture (a corrupt header can
  // claim any size): converting it would take the run's whole time budget.
  std::vector<FileInput> kept;
  for (FileInput &f : in.files) {
    probe(f);
    // FreeImage reads past the end of some cut files into memory it never
    // filled, so whether it returns a bitmap for them varies from run to run.
    f.damaged = f.name.rfind("trunc_", 0) == 0 || f.name.rfind("corrupt_", 0) == 0;
    if (f.image && static_cast<double>(f.width) * f.height > 1 << 20) {
      std::filesystem::remove(f.path);
      continue;
    }
    kept.push_back(std::move(f));
  }
  in.files = std::move(kept);
  // The empty name and a name with only a folder part come last.
  FileInput empty;
  empty.name = "";
  empty.path = "";
  in.files.push_back(empty);
  FileInput folder;
  folder.name = "<dir>/";
  folder.path = in.dir + "/";
  folder.exists = true;
  folder.dir = true;
  in.files.push_back(folder);
  return in;
}

void remove_inputs(const Inputs &in) {
  std::error_code ec;
  if (!in.dir.empty()) std::filesystem::remove_all(in.dir, ec);
}

}  // namespace fuzz
