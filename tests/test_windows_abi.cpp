// The two DLLs as a Windows host meets them: the export directory holds
// exactly the decorated names hosts bind (a name a host declares with another
// byte count is simply not found), the DLLs pull in nothing but system DLLs,
// glew32.dll and FreeImage.dll, and every stdcall export removes exactly the
// argument bytes its name promises, whatever the caller's stack alignment,
// while Texture_Setup leaves its argument to the caller.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "fx.h"
#include "stack_probe.h"

namespace {

// The export tables hosts are written against, with their argument bytes.
const std::set<std::string> kOrvaneExports = {
    "_Render_Color@16", "_Render_BlendMode@4", "_Render_AlphaTest@8", "_Render_Begin@0", "_Render_End@0",
    "_Render_LineSize@4", "_Render_Line@16", "_Render_PointSize@4", "_Render_Point@8", "_Render_TriFast@24",
    "_Render_QuadFast@16", "_Render_Quad@16", "_Render3D_Point@12", "_Render3D_PointFast@12", "_Color_Rgb@12",
    "_Color_Alpha@4", "_glDepthMaskOn@0", "_glDepthMaskOff@0", "_Zintu_PushState@0", "_Zintu_PopState@0",
    "_tForm_Begin@8", "_tForm_End@0", "_tForm_X@4", "_tForm_Y@4", "_tForm_Z@4", "_tForm_Free@0",
    "_tForm_PointI@8", "_tForm_Point@20", "_Texture_Make@12", "_Texture_Create2D@8", "_Texture_Load@4",
    "_Texture_LoadAdv@8", "_Convert_Bitmap@12", "_Texture_Grab@12", "_Texture_Upload@4", "_Texture_Download@4",
    "_Texture_Width@4", "_Texture_Height@4", "_Texture_PickRed@12", "_Texture_PickGreen@12",
    "_Texture_PickBlue@12", "_Texture_PickAlpha@12", "_Texture_Blend@8", "_Texture_Filter@8",
    "_Texture_ColorScale@8", "_Texture_Scale@16", "_Texture_Position@16", "_Texture_Rotate@16",
    "_Texture_Clamp@12", "_Texture_SetCoordSet@8", "_Texture_GetCoordSet@4", "_Texture_SetName@8",
    "_Texture_GetName@4", "_Texture_InitSystem@0", "_Texture_Activate@8", "_Texture_Off@8", "_Texture_AllOff@0",
    "_Texture_Push@0", "_Texture_Pop@0", "Texture_Setup", "_CreateParticle@4", "_Particle_SetAlpha@12",
    "_Particle_SetWeight@8", "_Particle_GetWeight@4", "_CreateValve@0", "_ValveOffset@16",
    "_Valve_spawnType@8", "_Valve_particleIndex@8", "_CreateEmitter@0", "_Emitter_setValve@12",
    "_Emitter_setParticle@12", "_Emitter_Spawn@28", "_Camera_Set@24", "_part@28", "_Particle_Update@0",
    "_Render_Particle2D@0", "_Entity_Make@0", "_Entity_Position@16", "_Entity_Rotate@16", "_Entity_Move@16",
    "_Entity_Surface@12", "_Entity_GetSurface@8", "_Surface_Make@0", "_Surface_SetVerts@12",
    "_Surface_SetTris@12", "_Surface_SetNormals@8", "_Surface_SetColors@8", "_Surface_SetCoords@12",
    "_Surface_GenTangents@4", "_Entity_GenTangents@4", "_Surface_GetTangents@4", "_GetFrustum@0",
    "_PointInFrustum@12", "_SphereInFrustum@16", "_SphereDistFrustum@16", "_CubeInFrustum@16",
    "_SphereFrustumState@16", "_CubeFrustumState@16",
};
const std::set<std::string> kZintuExports = {
    "_glInitExt@0", "_vv@0", "_glSupportsS3TC@0", "_glSupportsNiceMip@0", "_glSupportsMultiTexture@0",
    "_glSupportsNVPoint@0", "_glSupportsNVA@0", "_glSupportsVBO@0", "_glVertexObjectSupport@0",
    "_glSupportsVertexBlend@0", "_glComp1@0", "_glActiveTexUnit@4", "_glClientActiveTexUnit@4",
    "_glBindBufferObj@8", "_glGetBufferParObj@12", "_glBufferDataObj@16", "_glBufferSubDataObj@16",
    "_glDeleteBuffersObj@8", "_glGenBuffersObj@8", "_glIsBufferObj@4", "_glMapBufferObj@8",
    "_glUnmapBufferObj@4", "_glLockArrays@8", "_glUnlockArrays@8", "_glRadialFog@0", "_speed@0",
    "_ShuffleString@4", "_streamFile@12",
};

HMODULE module(const char *name) {
  const HMODULE m = GetModuleHandleA(name);
  EXPECT_NE(m, nullptr) << name << " is not loaded";
  return m;
}

template <class T>
const T *at(HMODULE m, DWORD rva) {
  return reinterpret_cast<const T *>(reinterpret_cast<const BYTE *>(m) + rva);
}

const IMAGE_DATA_DIRECTORY &directory(HMODULE m, int which) {
  const auto *dos = at<IMAGE_DOS_HEADER>(m, 0);
  return at<IMAGE_NT_HEADERS>(m, dos->e_lfanew)->OptionalHeader.DataDirectory[which];
}

struct ExportDirectory {
  std::set<std::string> names;
  DWORD functions = 0;  // entries of the address table, named or not
};

ExportDirectory exports_of(HMODULE m) {
  ExportDirectory out;
  const IMAGE_DATA_DIRECTORY &dir = directory(m, IMAGE_DIRECTORY_ENTRY_EXPORT);
  if (dir.VirtualAddress == 0) return out;
  const auto *exp = at<IMAGE_EXPORT_DIRECTORY>(m, dir.VirtualAddress);
  const auto *names = at<DWORD>(m, exp->AddressOfNames);
  for (DWORD i = 0; i < exp->NumberOfNames; ++i) out.names.insert(at<char>(m, names[i]));
  out.functions = exp->NumberOfFunctions;
  return out;
}

std::set<std::string> imported_dlls(HMODULE m) {
  std::set<std::string> out;
  const IMAGE_DATA_DIRECTORY &dir = directory(m, IMAGE_DIRECTORY_ENTRY_IMPORT);
  for (const auto *d = at<IMAGE_IMPORT_DESCRIPTOR>(m, dir.VirtualAddress); dir.VirtualAddress && d->Name; ++d) {
    std::string name = at<char>(m, d->Name);
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    out.insert(name);
  }
  return out;
}

std::string difference(const std::set<std::string> &a, const std::set<std::string> &b) {
  std::string out;
  for (const auto &n : a)
    if (!b.count(n)) out += " " + n;
  return out.empty() ? " none" : out;
}

}  // namespace

TEST(WindowsExports, EachDllExportsExactlyItsTableUnderDecoratedNames) {
  const struct {
    const char *dll;
    const std::set<std::string> &expected;
    size_t count;
  } dlls[] = {{"OrvaneFx.dll", kOrvaneExports, 98}, {"ZintuFx.dll", kZintuExports, 28}};
  for (const auto &d : dlls) {
    ASSERT_EQ(d.expected.size(), d.count);
    const HMODULE m = module(d.dll);
    ASSERT_NE(m, nullptr);
    const ExportDirectory exp = exports_of(m);
    EXPECT_TRUE(exp.names == d.expected) << d.dll << "\n  missing:" << difference(d.expected, exp.names)
                                         << "\n  unexpected:" << difference(exp.names, d.expected);
    // Hosts bind by name only: no function is reachable by ordinal alone.
    EXPECT_EQ(exp.functions, exp.names.size()) << d.dll;
  }
  // The second name of glSupportsVBO is the same function.
  const HMODULE zintu = module("ZintuFx.dll");
  EXPECT_EQ(GetProcAddress(zintu, "_glVertexObjectSupport@0"), GetProcAddress(zintu, "_glSupportsVBO@0"));
}

TEST(WindowsImports, DllsNeedOnlySystemDllsGlewAndFreeImage) {
  // The C++ runtime is linked in: no libstdc++, libgcc or winpthread DLL.
  const std::set<std::string> orvane = {"kernel32.dll", "msvcrt.dll", "opengl32.dll", "glu32.dll", "glew32.dll",
                                        "freeimage.dll"};
  const std::set<std::string> zintu = {"kernel32.dll", "msvcrt.dll", "opengl32.dll", "glew32.dll"};
  for (const auto &[dll, allowed] : {std::pair{"OrvaneFx.dll", orvane}, std::pair{"ZintuFx.dll", zintu}}) {
    const HMODULE m = module(dll);
    ASSERT_NE(m, nullptr);
    const std::set<std::string> imports = imported_dlls(m);
    EXPECT_EQ(difference(imports, allowed), " none") << dll << " imports more than it may";
    EXPECT_TRUE(imports.count("glew32.dll")) << dll;
  }
  // One glew32.dll serves both, so glInitExt fills what OrvaneFx draws through.
  EXPECT_EQ(imported_dlls(module("OrvaneFx.dll")).count("zintufx.dll"), 0u);
  EXPECT_EQ(imported_dlls(module("ZintuFx.dll")).count("orvanefx.dll"), 0u);
}

namespace {

struct Probe {
  const char *dll;
  const char *name;
  std::vector<uint32_t> args;
  int popped;  // bytes the callee must remove
  bool returns_float;
};

uint32_t bits(float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  return u;
}

}  // namespace

// Exports that need no context and change nothing (or only make a record),
// called with raw argument blocks on stacks of every 4-byte alignment.
TEST(WindowsStack, CalleeRemovesExactlyTheBytesOfItsName) {
  const Probe probes[] = {
      {"OrvaneFx.dll", "_tForm_Point@20", {1, 2, 3, 4, 5}, 20, false},
      {"OrvaneFx.dll", "_Entity_Move@16", {1, 2, 3, 4}, 16, false},
      {"OrvaneFx.dll", "_Texture_Download@4", {0}, 4, false},
      {"OrvaneFx.dll", "_Camera_Set@24", {bits(1), bits(2), bits(3), bits(4), bits(5), bits(6)}, 24, false},
      {"OrvaneFx.dll", "_tForm_X@4", {0}, 4, true},
      {"OrvaneFx.dll", "_Texture_PickAlpha@12", {0, 0, 0}, 12, true},
      {"OrvaneFx.dll", "_Texture_Width@4", {0}, 4, false},
      {"OrvaneFx.dll", "_PointInFrustum@12", {bits(1), bits(2), bits(3)}, 12, false},
      {"OrvaneFx.dll", "_SphereDistFrustum@16", {bits(1), bits(2), bits(3), bits(1)}, 16, true},
      {"OrvaneFx.dll", "_Texture_Make@12", {7, 4, 2}, 12, false},
      {"OrvaneFx.dll", "_Texture_Push@0", {}, 0, false},
      {"ZintuFx.dll", "_glUnlockArrays@8", {1, 2}, 8, false},
      {"ZintuFx.dll", "_speed@0", {}, 0, false},
      {"ZintuFx.dll", "_glComp1@0", {}, 0, false},
      {"ZintuFx.dll", "_vv@0", {}, 0, false},
      // The C convention: the caller still owns and removes its argument.
      {"OrvaneFx.dll", "Texture_Setup", {0}, 0, false},
  };
  for (const Probe &p : probes) {
    const FARPROC fn = GetProcAddress(module(p.dll), p.name);
    if (fn == nullptr) {
      ADD_FAILURE() << p.dll << " does not export " << p.name;
      continue;
    }
    for (uint32_t misalign : {0u, 4u, 8u, 12u}) {
      stack_probe_ret ret{};
      const int popped = stack_probe_call(reinterpret_cast<const void *>(fn), p.args.data(),
                                          static_cast<uint32_t>(p.args.size() * 4), p.returns_float, &ret, misalign);
      EXPECT_EQ(popped, p.popped) << p.name << " with the stack " << misalign << " bytes off 16";
    }
  }
}

// Results come back where a Windows host reads them: integers in EAX, floats
// on the x87 stack, whatever the library computes with inside.
TEST(WindowsStack, ResultsComeBackInTheRegistersOfTheCConvention) {
  stack_probe_ret ret{};
  stack_probe_call(reinterpret_cast<const void *>(GetProcAddress(module("ZintuFx.dll"), "_speed@0")), nullptr, 0, 0,
                   &ret, 4);
  EXPECT_EQ(ret.eax, 53u);

  const uint32_t args[] = {0, 0, 0};
  ret = {};
  stack_probe_call(reinterpret_cast<const void *>(GetProcAddress(module("OrvaneFx.dll"), "_Texture_PickAlpha@12")),
                   args, sizeof args, 1, &ret, 8);
  EXPECT_EQ(ret.st0, 1.0);

  const uint32_t make[] = {7, 4, 2};
  ret = {};
  stack_probe_call(reinterpret_cast<const void *>(GetProcAddress(module("OrvaneFx.dll"), "_Texture_Make@12")), make,
                   sizeof make, 0, &ret, 12);
  ASSERT_NE(ret.eax, 0u);
  EXPECT_EQ(fx::Texture_Width(static_cast<ofx_handle>(ret.eax)), 4);
  EXPECT_EQ(fx::Texture_GetName(static_cast<ofx_handle>(ret.eax)), 0);
}
