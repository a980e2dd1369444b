// The two DLLs as a Windows host meets them: the export directory holds
// exactly the decorated names hosts bind (a name a host declares with another
// byte count is simply not found), the DLLs pull in nothing but system DLLs,
// glew32.dll and FreeImage.dll, and every stdcall export removes exactly the
// argument bytes its name promises, whatever the caller's stack alignment,
// while Texture_Setup leaves its argument to the caller.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "fx.h"
#include "gl_context.h"
#include "stack_probe.h"

// A context with the loader started, for calling every export.
class WindowsCalls : public fxtest::GLEWTest {};

namespace {

// The export tables hosts are written against, with their argument bytes.
const std::set<std::string> kOrvaneExports = {
    "_Render_Color@16",
    "_Render_BlendMode@4",
    "_Render_AlphaTest@8",
    "_Render_Begin@0",
    "_Render_End@0",
    "_Render_LineSize@4",
    "_Render_Line@16",
    "_Render_PointSize@4",
    "_Render_Point@8",
    "_Render_TriFast@24",
    "_Render_QuadFast@16",
    "_Render_Quad@16",
    "_Render3D_Point@12",
    "_Render3D_PointFast@12",
    "_Color_Rgb@12",
    "_Color_Alpha@4",
    "_glDepthMaskOn@0",
    "_glDepthMaskOff@0",
    "_Zintu_PushState@0",
    "_Zintu_PopState@0",
    "_tForm_Begin@8",
    "_tForm_End@0",
    "_tForm_X@4",
    "_tForm_Y@4",
    "_tForm_Z@4",
    "_tForm_Free@0",
    "_tForm_PointI@8",
    "_tForm_Point@20",
    "_Texture_Make@12",
    "_Texture_Create2D@8",
    "_Texture_Load@4",
    "_Texture_LoadAdv@8",
    "_Convert_Bitmap@12",
    "_Texture_Grab@12",
    "_Texture_Upload@4",
    "_Texture_Download@4",
    "_Texture_Width@4",
    "_Texture_Height@4",
    "_Texture_PickRed@12",
    "_Texture_PickGreen@12",
    "_Texture_PickBlue@12",
    "_Texture_PickAlpha@12",
    "_Texture_Blend@8",
    "_Texture_Filter@8",
    "_Texture_ColorScale@8",
    "_Texture_Scale@16",
    "_Texture_Position@16",
    "_Texture_Rotate@16",
    "_Texture_Clamp@12",
    "_Texture_SetCoordSet@8",
    "_Texture_GetCoordSet@4",
    "_Texture_SetName@8",
    "_Texture_GetName@4",
    "_Texture_InitSystem@0",
    "_Texture_Activate@8",
    "_Texture_Off@8",
    "_Texture_AllOff@0",
    "_Texture_Push@0",
    "_Texture_Pop@0",
    "Texture_Setup",
    "_CreateParticle@4",
    "_Particle_SetAlpha@12",
    "_Particle_SetWeight@8",
    "_Particle_GetWeight@4",
    "_CreateValve@0",
    "_ValveOffset@16",
    "_Valve_spawnType@8",
    "_Valve_particleIndex@8",
    "_CreateEmitter@0",
    "_Emitter_setValve@12",
    "_Emitter_setParticle@12",
    "_Emitter_Spawn@28",
    "_Camera_Set@24",
    "_part@28",
    "_Particle_Update@0",
    "_Render_Particle2D@0",
    "_Entity_Make@0",
    "_Entity_Position@16",
    "_Entity_Rotate@16",
    "_Entity_Move@16",
    "_Entity_Surface@12",
    "_Entity_GetSurface@8",
    "_Surface_Make@0",
    "_Surface_SetVerts@12",
    "_Surface_SetTris@12",
    "_Surface_SetNormals@8",
    "_Surface_SetColors@8",
    "_Surface_SetCoords@12",
    "_Surface_GenTangents@4",
    "_Entity_GenTangents@4",
    "_Surface_GetTangents@4",
    "_GetFrustum@0",
    "_PointInFrustum@12",
    "_SphereInFrustum@16",
    "_SphereDistFrustum@16",
    "_CubeInFrustum@16",
    "_SphereFrustumState@16",
    "_CubeFrustumState@16",
};
// Kept apart from the other table because the probe loop looks a name up here to choose the DLL to
// ask; a name not in this set is looked for in OrvaneFx.dll. A new export needs its entry here, a
// row in the probe table and a higher count in the export test.
const std::set<std::string> kZintuExports = {
    "_glInitExt@0",
    "_vv@0",
    "_glSupportsS3TC@0",
    "_glSupportsNiceMip@0",
    "_glSupportsMultiTexture@0",
    "_glSupportsNVPoint@0",
    "_glSupportsNVA@0",
    "_glSupportsVBO@0",
    "_glVertexObjectSupport@0",
    "_glSupportsVertexBlend@0",
    "_glComp1@0",
    "_glActiveTexUnit@4",
    "_glClientActiveTexUnit@4",
    "_glBindBufferObj@8",
    "_glGetBufferParObj@12",
    "_glBufferDataObj@16",
    "_glBufferSubDataObj@16",
    "_glDeleteBuffersObj@8",
    "_glGenBuffersObj@8",
    "_glIsBufferObj@4",
    "_glMapBufferObj@8",
    "_glUnmapBufferObj@4",
    "_glLockArrays@8",
    "_glUnlockArrays@8",
    "_glRadialFog@0",
    "_speed@0",
    "_ShuffleString@4",
    "_streamFile@12",
};

// Finds a DLL already mapped into the process; it neither loads one nor adds a reference, so there
// is nothing to release. EXPECT is used because the bare return inside ASSERT compiles only in
// void functions: a missing DLL is recorded as a failure and null still goes back to the caller.
HMODULE module(const char *name) {
  const HMODULE m = GetModuleHandleA(name);
  EXPECT_NE(m, nullptr) << name << " is not loaded";
  return m;
}

// Turns an RVA, an offset from the start of a loaded image, into a pointer. An HMODULE is that
// start address, so RVA 0x1000 in a module at 0x10000000 is 0x10001000. This holds for mapped
// images only; in a DLL file on disk the sections lie at other offsets.
template <class T>
const T *at(HMODULE m, DWORD rva) {
  // The cast to BYTE makes the addition count bytes instead of whole objects of the type behind
  // HMODULE.
  return reinterpret_cast<const T *>(reinterpret_cast<const BYTE *>(m) + rva);
}

// Walks from the DOS header at offset 0 through e_lfanew to the NT headers. The result refers into
// the image itself, so it is good only while the DLL stays loaded. A directory the DLL does not
// have shows up as VirtualAddress 0, which callers must test before following it.
const IMAGE_DATA_DIRECTORY &directory(HMODULE m, int which) {
  const auto *dos = at<IMAGE_DOS_HEADER>(m, 0);
  return at<IMAGE_NT_HEADERS>(m, dos->e_lfanew)->OptionalHeader.DataDirectory[which];
}

// The names are copied out of the image, and both figures are kept so that a test can compare
// them: more functions than names means that some slot of the address table has no name.
struct ExportDirectory {
  std::set<std::string> names;
  DWORD functions = 0;  // entries of the address table, named or not
};

ExportDirectory exports_of(HMODULE m) {
  ExportDirectory out;
  const IMAGE_DATA_DIRECTORY &dir = directory(m, IMAGE_DIRECTORY_ENTRY_EXPORT);
  // Without this return, a DLL with no exports would have its DOS header at RVA 0 read as an
  // export directory.
  if (dir.VirtualAddress == 0) return out;
  const auto *exp = at<IMAGE_EXPORT_DIRECTORY>(m, dir.VirtualAddress);
  // AddressOfNames leads to an array of RVAs, not of strings, so each name takes a second step
  // through at().
  const auto *names = at<DWORD>(m, exp->AddressOfNames);
  for (DWORD i = 0; i < exp->NumberOfNames; ++i) out.names.insert(at<char>(m, names[i]));
  // The address table has one slot per ordinal, gaps included. Two names for one function keep the
  // count equal to the number of names only when each has a slot of its own holding the same
  // address.
  out.functions = exp->NumberOfFunctions;
  return out;
}

// Imported DLL (lower case) -> the names imported from it.
std::map<std::string, std::vector<std::string>> imports_of(HMODULE m) {
  std::map<std::string, std::vector<std::string>> out;
  const IMAGE_DATA_DIRECTORY &dir = directory(m, IMAGE_DIRECTORY_ENTRY_IMPORT);
  // The descriptor array has no count; it ends at an entry whose Name is 0. VirtualAddress is
  // tested first in the condition, so for a DLL without imports d is never dereferenced.
  for (const auto *d = at<IMAGE_IMPORT_DESCRIPTOR>(m, dir.VirtualAddress); dir.VirtualAddress && d->Name; ++d) {
    std::string dll = at<char>(m, d->Name);
    // Windows ignores case in DLL names and the import table keeps whatever spelling it was linked
    // with, so KERNEL32.dll must become kernel32.dll to match the lists in the tests. The lambda
    // takes unsigned char because tolower is undefined for negative values.
    std::transform(dll.begin(), dll.end(), dll.begin(), [](unsigned char c) { return std::tolower(c); });
    // Indexing creates the entry even if no name follows, so a DLL imported purely by ordinal
    // still appears as a key. Several descriptors for one DLL add to the same list.
    std::vector<std::string> &names = out[dll];
    // OriginalFirstThunk is the lookup table that still holds the RVAs of the names; the loader
    // has overwritten the parallel FirstThunk table with function addresses. A zero entry ends it.
    // Imports by ordinal have no name to read and are skipped.
    for (const auto *t = at<IMAGE_THUNK_DATA>(m, d->OriginalFirstThunk); d->OriginalFirstThunk && t->u1.AddressOfData;
         ++t)
      if (!IMAGE_SNAP_BY_ORDINAL(t->u1.Ordinal))
        names.push_back(reinterpret_cast<const char *>(at<IMAGE_IMPORT_BY_NAME>(m, t->u1.AddressOfData)->Name));
  }
  return out;
}

// Keeps just the keys of imports_of, so DLLs whose name list is empty count too.
std::set<std::string> imported_dlls(HMODULE m) {
  std::set<std::string> out;
  for (const auto &[dll, names] : imports_of(m)) out.insert(dll);
  return out;
}

// One-sided: lists what is in a but not in b, each name after a space, so {x, y} against {y} gives
// " x". Swap the arguments for the other side. Equal sets and a subset both give " none", leading
// space included, and the import test compares with exactly that text.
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
    // Checks the table before the DLL. A set silently drops a repeated name, so an entry typed
    // twice in place of another would leave 97 names instead of 98 and be caught here.
    ASSERT_EQ(d.expected.size(), d.count);
    const HMODULE m = module(d.dll);
    ASSERT_NE(m, nullptr);
    const ExportDirectory exp = exports_of(m);
    // The sets are compared inside EXPECT_TRUE so that a mismatch prints the two short differences
    // and not both whole tables.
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
  const std::set<std::string> orvane = {"kernel32.dll", "msvcrt.dll", "opengl32.dll",
                                        "glu32.dll",    "glew32.dll", "freeimage.dll"};
  // Shorter than the other list: glu32.dll and freeimage.dll are absent, so ZintuFx.dll fails the
  // test if it starts to need either.
  const std::set<std::string> zintu = {"kernel32.dll", "msvcrt.dll", "opengl32.dll", "glew32.dll"};
  for (const auto &[dll, allowed] : {std::pair{"OrvaneFx.dll", orvane}, std::pair{"ZintuFx.dll", zintu}}) {
    const HMODULE m = module(dll);
    ASSERT_NE(m, nullptr);
    const std::set<std::string> imports = imported_dlls(m);
    // Checks one direction only: a DLL on the list that is not imported is no failure, except
    // glew32.dll, which the next check requires.
    EXPECT_EQ(difference(imports, allowed), " none") << dll << " imports more than it may";
    EXPECT_TRUE(imports.count("glew32.dll")) << dll;
  }
  // Every import is there under its name (wine, unlike Windows, would start
  // a program with missing ones, binding stubs): FreeImage's decorated
  // names, GLEW's, the system DLLs'.
  for (const char *dll : {"OrvaneFx.dll", "ZintuFx.dll"})
    for (const auto &[from, names] : imports_of(module(dll)))
      for (const std::string &name : names)
        EXPECT_NE(GetProcAddress(GetModuleHandleA(from.c_str()), name.c_str()), nullptr)
            << dll << " imports " << name << " from " << from;
  // One glew32.dll serves both, so glInitExt fills what OrvaneFx draws through.
  EXPECT_EQ(imported_dlls(module("OrvaneFx.dll")).count("zintufx.dll"), 0u);
  EXPECT_EQ(imported_dlls(module("ZintuFx.dll")).count("orvanefx.dll"), 0u);
}

namespace {

// One call in the probe table. The arguments are raw stack words in the order of the parameters:
// f() supplies float bits, a() addresses and h() handles, while plain integers go in as they are.
struct Probe {
  const char *name;  // exported name; its @N is what the callee must remove
  std::vector<uint32_t> args;
  // Both calling conventions return a float on the x87 stack, not in EAX, so the probe has to be
  // told to expect one there.
  bool returns_float = false;
};

// Copies the bits and does not convert the value: f(1) is 0x3f800000, where a cast would give 1.
// The callee reads its stack slot as a float, so it needs the bit pattern.
uint32_t f(float v) {
  uint32_t u;
  std::memcpy(&u, &v, 4);
  return u;
}
template <class T>
uint32_t a(T *p) {
  // An address fills exactly one argument word in a 32-bit process, the only kind in which these
  // decorated stdcall names occur. Only the address is stored, so the object must still exist when
  // the probe runs.
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p));
}
uint32_t h(ofx_handle v) { return static_cast<uint32_t>(v); }

// Reads the number after the last @: "_Texture_Make@12" gives 12 and "_vv@0" gives 0.
int promised_bytes(const std::string &name) {
  const size_t at = name.rfind('@');
  return at == std::string::npos ? 0 : std::stoi(name.substr(at + 1));  // plain name: the C convention
}

}  // namespace

// Every export, called as a host calls it (raw 32-bit argument blocks) with
// the preconditions met and arguments that keep it harmless, on stacks of
// every 4-byte alignment: the callee removes exactly the bytes its name
// promises (Texture_Setup none, leaving its argument to the caller).
TEST_F(WindowsCalls, EveryExportRemovesExactlyTheBytesOfItsName) {
  // The objects are made through direct calls before the table is built, because the rows store
  // the handle values at that moment. A zero handle would let calls pass without reaching real
  // objects, hence the assertions.
  const ofx_handle scratch = fx::Texture_InitSystem();
  ASSERT_NE(scratch, 0);
  const ofx_handle texture = fx::Texture_Create2D(4, 4);
  const ofx_handle kind = fx::CreateParticle(texture);
  const ofx_handle valve = fx::CreateValve();
  const ofx_handle emitter = fx::CreateEmitter();
  const ofx_handle entity = fx::Entity_Make();
  const ofx_handle surface = fx::Surface_Make();
  ASSERT_TRUE(texture && kind && valve && emitter && entity && surface);
  // One triangle: three vertices with 3 floats each for positions and normals, 2 for coordinates
  // and 4 for colours. Being static, the arrays keep their addresses beyond this test, whether or
  // not the library holds on to them.
  static float verts[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0}, normals[9] = {0, 0, 1, 0, 0, 1, 0, 0, 1};
  static float coords[6] = {0, 0, 1, 0, 0, 1}, colors[12] = {}, vector[3] = {1, 2, 3},
               matrix[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  static int32_t tris[3] = {0, 1, 2}, value = 0;
  static uint8_t bytes[16] = {};
  // An array and not a pointer to a literal, so that _ShuffleString@4 may write to it.
  static char text[] = "abcd";
  // buffer goes into the rows by value and must therefore be generated before the table is built.
  // spare goes in by address: in each pass _glGenBuffersObj@8 fills it and the row after deletes
  // whatever name it then holds.
  GLuint buffer = 0, spare = 0;
  glGenBuffersARB(1, &buffer);

  // The rows form a script, run top to bottom, so their order matters: Begin before End, Push
  // before Pop, a surface's arrays before its tangents, a buffer bound and given its 16 bytes
  // before the 4-byte update, mapped before unmapped. The script runs four times, so it must end
  // in a state from which it can start again.
  const Probe probes[] = {
      {"_Render_Color@16", {f(255), f(128), f(0), f(1)}},
      {"_Render_BlendMode@4", {3}},
      {"_Render_AlphaTest@8", {1, f(0.5f)}},
      {"_Render_LineSize@4", {f(2)}},
      {"_Render_PointSize@4", {f(2)}},
      {"_Render_Line@16", {f(1), f(2), f(3), f(4)}},
      {"_Render_Point@8", {f(1), f(2)}},
      {"_Render_Quad@16", {f(1), f(2), f(3), f(4)}},
      {"_Render_Begin@0", {}},
      {"_Render_TriFast@24", {f(1), f(2), f(3), f(4), f(5), f(6)}},
      {"_Render_QuadFast@16", {f(1), f(2), f(3), f(4)}},
      {"_Render3D_PointFast@12", {f(1), f(2), f(3)}},
      {"_Render_End@0", {}},
      {"_Color_Rgb@12", {f(1), f(0), f(0)}},
      {"_Color_Alpha@4", {f(0.5f)}},
      {"_glDepthMaskOff@0", {}},
      {"_glDepthMaskOn@0", {}},
      {"_Zintu_PushState@0", {}},
      {"_Zintu_PopState@0", {}},
      {"_tForm_Begin@8", {64, 0}},
      {"_Render3D_Point@12", {f(1), f(2), f(0)}},
      {"_tForm_End@0", {}},
      {"_tForm_X@4", {0}, true},
      {"_tForm_Y@4", {0}, true},
      {"_tForm_Z@4", {0}, true},
      {"_tForm_Free@0", {}},
      {"_tForm_PointI@8", {a(vector), a(matrix)}},
      {"_tForm_Point@20", {1, 2, 3, 4, 5}},
      {"_Texture_Make@12", {0, 4, 2}},
      {"_Texture_Create2D@8", {f(2), f(2)}},
      {"_Texture_Load@4", {a("no_such_image.bmp")}},
      {"_Texture_LoadAdv@8", {a("no_such_image.png"), 0}},
      {"_Convert_Bitmap@12", {0, 1, 1}},
      {"_Texture_Grab@12", {h(texture), f(0), f(0)}},
      {"_Texture_Upload@4", {h(texture)}},
      {"_Texture_Download@4", {h(texture)}},
      {"_Texture_Width@4", {h(texture)}},
      {"_Texture_Height@4", {h(texture)}},
      {"_Texture_PickRed@12", {h(texture), 1, 1}},
      {"_Texture_PickGreen@12", {h(texture), 1, 1}},
      {"_Texture_PickBlue@12", {h(texture), 1, 1}},
      {"_Texture_PickAlpha@12", {h(texture), 1, 1}, true},
      {"_Texture_Blend@8", {h(texture), 1}},
      {"_Texture_Filter@8", {h(texture), 1}},
      {"_Texture_ColorScale@8", {h(texture), f(1)}},
      {"_Texture_Scale@16", {h(texture), f(1), f(1), f(1)}},
      {"_Texture_Position@16", {h(texture), f(0), f(0), f(0)}},
      {"_Texture_Rotate@16", {h(texture), f(0), f(0), f(90)}},
      {"_Texture_Clamp@12", {h(texture), 1, 1}},
      {"_Texture_SetCoordSet@8", {h(texture), 0}},
      {"_Texture_GetCoordSet@4", {h(texture)}},
      {"_Texture_SetName@8", {h(texture), 5}},
      {"_Texture_GetName@4", {h(texture)}},
      {"_Texture_InitSystem@0", {}},
      {"_Texture_Activate@8", {h(texture), 1}},
      {"Texture_Setup", {h(texture)}},
      {"_Texture_Push@0", {}},
      {"_Texture_Pop@0", {}},
      {"_Texture_Off@8", {h(texture), 1}},
      {"_Texture_AllOff@0", {}},
      {"_CreateParticle@4", {h(texture)}},
      {"_Particle_SetAlpha@12", {h(kind), f(1), f(0.05f)}},
      {"_Particle_SetWeight@8", {h(kind), f(0.01f)}},
      {"_Particle_GetWeight@4", {h(kind)}, true},
      {"_CreateValve@0", {}},
      {"_ValveOffset@16", {h(valve), f(1), f(2), f(3)}},
      {"_Valve_spawnType@8", {h(valve), 7}},
      {"_Valve_particleIndex@8", {h(valve), 0}},
      {"_CreateEmitter@0", {}},
      {"_Emitter_setValve@12", {h(emitter), h(valve), 3}},
      {"_Emitter_setParticle@12", {h(emitter), h(kind), 0}},
      {"_Emitter_Spawn@28", {h(emitter), 1, 2, 3, 4, 5, 6}},
      {"_Camera_Set@24", {f(1), f(2), f(3), f(4), f(5), f(6)}},
      {"_part@28", {h(kind), f(10), f(10), f(4), f(1), f(0), f(0)}},
      {"_Particle_Update@0", {}},
      {"_Render_Particle2D@0", {}},
      {"_Entity_Make@0", {}},
      {"_Entity_Position@16", {h(entity), f(1), f(2), f(3)}},
      {"_Entity_Rotate@16", {h(entity), f(0), f(90), f(0)}},
      {"_Entity_Move@16", {h(entity), f(1), f(2), f(3)}},
      {"_Surface_Make@0", {}},
      {"_Surface_SetVerts@12", {h(surface), a(verts), 3}},
      {"_Surface_SetTris@12", {h(surface), a(tris), 1}},
      {"_Surface_SetNormals@8", {h(surface), a(normals)}},
      {"_Surface_SetColors@8", {h(surface), a(colors)}},
      {"_Surface_SetCoords@12", {h(surface), a(coords), 0}},
      {"_Entity_Surface@12", {h(entity), h(surface), 0}},
      {"_Entity_GetSurface@8", {h(entity), 0}},
      {"_Surface_GenTangents@4", {h(surface)}},
      {"_Entity_GenTangents@4", {h(entity)}},
      {"_Surface_GetTangents@4", {h(surface)}},
      {"_GetFrustum@0", {}},
      {"_PointInFrustum@12", {f(0), f(0), f(0)}},
      {"_SphereInFrustum@16", {f(0), f(0), f(0), f(1)}},
      {"_SphereDistFrustum@16", {f(0), f(0), f(0), f(1)}, true},
      {"_CubeInFrustum@16", {f(0), f(0), f(0), f(1)}},
      {"_SphereFrustumState@16", {f(0), f(0), f(0), f(1)}},
      {"_CubeFrustumState@16", {f(0), f(0), f(0), f(1)}},
      // ZintuFx
      {"_glInitExt@0", {}},
      {"_vv@0", {}},
      {"_glSupportsS3TC@0", {}},
      {"_glSupportsNiceMip@0", {}},
      {"_glSupportsMultiTexture@0", {}},
      {"_glSupportsNVPoint@0", {}},
      {"_glSupportsNVA@0", {}},
      {"_glSupportsVBO@0", {}},
      {"_glVertexObjectSupport@0", {}},
      {"_glSupportsVertexBlend@0", {}},
      {"_glComp1@0", {}},
      {"_glActiveTexUnit@4", {GL_TEXTURE0}},
      {"_glClientActiveTexUnit@4", {GL_TEXTURE0}},
      {"_glBindBufferObj@8", {GL_ARRAY_BUFFER, buffer}},
      {"_glBufferDataObj@16", {GL_ARRAY_BUFFER, sizeof bytes, 0, GL_STATIC_DRAW}},
      {"_glBufferSubDataObj@16", {GL_ARRAY_BUFFER, 0, 4, a(bytes)}},
      {"_glGetBufferParObj@12", {GL_ARRAY_BUFFER, GL_BUFFER_SIZE, a(&value)}},
      {"_glMapBufferObj@8", {GL_ARRAY_BUFFER, GL_READ_ONLY}},
      {"_glUnmapBufferObj@4", {GL_ARRAY_BUFFER}},
      {"_glIsBufferObj@4", {buffer}},
      {"_glGenBuffersObj@8", {1, a(&spare)}},
      {"_glDeleteBuffersObj@8", {1, a(&spare)}},
      {"_glBindBufferObj@8", {GL_ARRAY_BUFFER, 0}},
      {"_glLockArrays@8", {0, 0}},
      {"_glUnlockArrays@8", {0, 0}},
      {"_glRadialFog@0", {}},
      {"_speed@0", {}},
      {"_ShuffleString@4", {a(text)}},
      {"_streamFile@12", {a("no_such_file.bin"), a(bytes), 0}},
  };

  // A set, because _glBindBufferObj@8 has two rows, one to bind and one to unbind. Equality with
  // the union of both tables then means that each export has a probe and no row names anything
  // else.
  std::set<std::string> probed;
  for (const Probe &p : probes) probed.insert(p.name);
  std::set<std::string> all = kOrvaneExports;
  all.insert(kZintuExports.begin(), kZintuExports.end());
  EXPECT_TRUE(probed == all) << "not probed:" << difference(all, probed)
                             << "\n  not exports:" << difference(probed, all);

  const HMODULE orvane = module("OrvaneFx.dll"), zintu = module("ZintuFx.dll");
  // These four offsets cover every 4-byte position within 16 bytes. The offset must be the outer
  // loop: with the loops swapped, _Render_Begin@0 would be called four times in a row before its
  // End.
  for (uint32_t misalign : {0u, 4u, 8u, 12u}) {
    for (const Probe &p : probes) {
      FARPROC fn = GetProcAddress(kZintuExports.count(p.name) ? zintu : orvane, p.name);
      if (fn == nullptr) {
        // Reported in the first pass only, so a missing export gives one failure and not four.
        if (misalign == 0) ADD_FAILURE() << "not exported: " << p.name;
        continue;
      }
      stack_probe_ret ret{};
      const int popped = stack_probe_call(reinterpret_cast<const void *>(fn), p.args.data(),
                                          static_cast<uint32_t>(p.args.size() * 4), p.returns_float, &ret, misalign);
      // Tests the callee: the bytes it took off the stack against the number in its name.
      EXPECT_EQ(popped, promised_bytes(p.name)) << p.name << " with the stack " << misalign << " bytes off 16";
      // Tests the row as well: three words for _Texture_Make@12 make 12, while a row one word
      // short would make 8 and fail. The comparison with '_' is 1 for decorated names and 0 for
      // Texture_Setup, whose expected count thus becomes 0 although it has one argument.
      EXPECT_EQ(popped, static_cast<int>(p.args.size() * 4) * (p.name[0] == '_'))
          << p.name << ": the table's arguments";
    }
  }
  glDeleteBuffersARB(1, &buffer);
}

// Results come back where a Windows host reads them: integers in EAX, floats
// on the x87 stack, whatever the library computes with inside.
TEST(WindowsStack, ResultsComeBackInTheRegistersOfTheCConvention) {
  // The three calls below run 4, 8 and 12 bytes off 16, so results are also checked on misaligned
  // stacks.
  stack_probe_ret ret{};
  stack_probe_call(reinterpret_cast<const void *>(GetProcAddress(module("ZintuFx.dll"), "_speed@0")), nullptr, 0, 0,
                   &ret, 4);
  EXPECT_EQ(ret.eax, 53u);

  // Handle 0 is passed on purpose and the answer must be 1. That value cannot be mistaken for the
  // cleared ret, and it is exact in floating point, so no tolerance is needed.
  const uint32_t args[] = {0, 0, 0};
  ret = {};
  stack_probe_call(reinterpret_cast<const void *>(GetProcAddress(module("OrvaneFx.dll"), "_Texture_PickAlpha@12")),
                   args, sizeof args, 1, &ret, 8);
  EXPECT_EQ(ret.st0, 1.0);

  // The second word is the width, read back as 4 below. The first word, 7, is not what
  // Texture_GetName reports: that must be 0.
  const uint32_t make[] = {7, 4, 2};
  ret = {};
  stack_probe_call(reinterpret_cast<const void *>(GetProcAddress(module("OrvaneFx.dll"), "_Texture_Make@12")), make,
                   sizeof make, 0, &ret, 12);
  // Stops here on failure, since the next calls use EAX as a handle; reading the width back
  // through it shows that the whole handle came through.
  ASSERT_NE(ret.eax, 0u);
  EXPECT_EQ(fx::Texture_Width(static_cast<ofx_handle>(ret.eax)), 4);
  EXPECT_EQ(fx::Texture_GetName(static_cast<ofx_handle>(ret.eax)), 0);
}
