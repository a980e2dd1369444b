"""Every export of OrvaneFx and ZintuFx. Generated from exports.json by generate.py; do not edit."""
from ._types import bind

Render_Color = bind('OrvaneFx', 'Render_Color', '_Render_Color@16', 'stdcall', (('r', 'float'), ('g', 'float'), ('b', 'float'), ('a', 'float')), 'void', """Render_Color(r: float, g: float, b: float, a: float) -> None

Sets GL's colour: r, g, b on a 0-255 scale, a on 0-1.

Needs a current GL context.""")
Render_BlendMode = bind('OrvaneFx', 'Render_BlendMode', '_Render_BlendMode@4', 'stdcall', (('mode', 'int'),), 'void', """Render_BlendMode(mode: int) -> None

Blend presets 0 (off) to 7; other modes do nothing.

Needs a current GL context.""")
Render_AlphaTest = bind('OrvaneFx', 'Render_AlphaTest', '_Render_AlphaTest@8', 'stdcall', (('mode', 'int'), ('reference', 'float')), 'void', """Render_AlphaTest(mode: int, reference: float) -> None

Alpha-test presets 0 (off) to 4; reference clamped to [0, 1].

Needs a current GL context.""")
Render_Begin = bind('OrvaneFx', 'Render_Begin', '_Render_Begin@0', 'stdcall', (), 'void', """Render_Begin() -> None

Opens a triangle list for the Fast primitives.

Needs a current GL context.""")
Render_End = bind('OrvaneFx', 'Render_End', '_Render_End@0', 'stdcall', (), 'void', """Render_End() -> None

Closes the triangle list.

Needs a current GL context.""")
Render_LineSize = bind('OrvaneFx', 'Render_LineSize', '_Render_LineSize@4', 'stdcall', (('width', 'float'),), 'void', """Render_LineSize(width: float) -> None

Sets the GL line width.

Needs a current GL context.""")
Render_Line = bind('OrvaneFx', 'Render_Line', '_Render_Line@16', 'stdcall', (('x1', 'float'), ('y1', 'float'), ('x2', 'float'), ('y2', 'float')), 'void', """Render_Line(x1: float, y1: float, x2: float, y2: float) -> None

Draws one 2D line (host y grows downward).

Needs a current GL context; the GL extension loader started (glInitExt of
ZintuFx).""")
Render_PointSize = bind('OrvaneFx', 'Render_PointSize', '_Render_PointSize@4', 'stdcall', (('size', 'float'),), 'void', """Render_PointSize(size: float) -> None

Sets the GL point size.

Needs a current GL context.""")
Render_Point = bind('OrvaneFx', 'Render_Point', '_Render_Point@8', 'stdcall', (('x', 'float'), ('y', 'float')), 'void', """Render_Point(x: float, y: float) -> None

Draws one 2D point.

Needs a current GL context; the GL extension loader started (glInitExt of
ZintuFx).""")
Render_TriFast = bind('OrvaneFx', 'Render_TriFast', '_Render_TriFast@24', 'stdcall', (('x1', 'float'), ('y1', 'float'), ('x2', 'float'), ('y2', 'float'), ('x3', 'float'), ('y3', 'float')), 'void', """Render_TriFast(x1: float, y1: float, x2: float, y2: float, x3: float, y3: float) -> None

One triangle inside Render_Begin/Render_End.

Needs a current GL context; the GL extension loader started (glInitExt of
ZintuFx).""")
Render_QuadFast = bind('OrvaneFx', 'Render_QuadFast', '_Render_QuadFast@16', 'stdcall', (('x', 'float'), ('y', 'float'), ('width', 'float'), ('height', 'float')), 'void', """Render_QuadFast(x: float, y: float, width: float, height: float) -> None

Two triangles inside Render_Begin/Render_End; texture upright.

Needs a current GL context; the GL extension loader started (glInitExt of
ZintuFx).""")
Render_Quad = bind('OrvaneFx', 'Render_Quad', '_Render_Quad@16', 'stdcall', (('x', 'float'), ('y', 'float'), ('width', 'float'), ('height', 'float')), 'void', """Render_Quad(x: float, y: float, width: float, height: float) -> None

Draws a quad as its own triangle list; texture upside down.

Needs a current GL context; the GL extension loader started (glInitExt of
ZintuFx).""")
Render3D_Point = bind('OrvaneFx', 'Render3D_Point', '_Render3D_Point@12', 'stdcall', (('x', 'float'), ('y', 'float'), ('z', 'float')), 'void', """Render3D_Point(x: float, y: float, z: float) -> None

Draws one 3D point, coordinates unchanged.

Needs a current GL context.""")
Render3D_PointFast = bind('OrvaneFx', 'Render3D_PointFast', '_Render3D_PointFast@12', 'stdcall', (('x', 'float'), ('y', 'float'), ('z', 'float')), 'void', """Render3D_PointFast(x: float, y: float, z: float) -> None

One 3D vertex inside an open primitive.

Needs a current GL context.""")
Color_Rgb = bind('OrvaneFx', 'Color_Rgb', '_Color_Rgb@12', 'stdcall', (('r', 'float'), ('g', 'float'), ('b', 'float')), 'void', """Color_Rgb(r: float, g: float, b: float) -> None

Sets the colour (0-1 scale, alpha 1) and remembers it.

Needs a current GL context.""")
Color_Alpha = bind('OrvaneFx', 'Color_Alpha', '_Color_Alpha@4', 'stdcall', (('a', 'float'),), 'void', """Color_Alpha(a: float) -> None

Re-sends the remembered colour with alpha a.

Needs a current GL context.""")
glDepthMaskOn = bind('OrvaneFx', 'glDepthMaskOn', '_glDepthMaskOn@0', 'stdcall', (), 'void', """glDepthMaskOn() -> None

Enables depth writes.

Needs a current GL context.""")
glDepthMaskOff = bind('OrvaneFx', 'glDepthMaskOff', '_glDepthMaskOff@0', 'stdcall', (), 'void', """glDepthMaskOff() -> None

Disables depth writes.

Needs a current GL context.""")
Zintu_PushState = bind('OrvaneFx', 'Zintu_PushState', '_Zintu_PushState@0', 'stdcall', (), 'void', """Zintu_PushState() -> None

Pushes every GL attribute group.

Needs a current GL context.""")
Zintu_PopState = bind('OrvaneFx', 'Zintu_PopState', '_Zintu_PopState@0', 'stdcall', (), 'void', """Zintu_PopState() -> None

Pops the GL attribute stack.

Needs a current GL context.""")
tForm_Begin = bind('OrvaneFx', 'tForm_Begin', '_tForm_Begin@8', 'stdcall', (('size', 'int'), ('unused', 'int')), 'int', """tForm_Begin(size: int, unused: int) -> int

Enters feedback mode with room for size values; returns GL's render-mode
result.

Needs a current GL context.""")
tForm_End = bind('OrvaneFx', 'tForm_End', '_tForm_End@0', 'stdcall', (), 'int', """tForm_End() -> int

Back to render mode; number of values recorded, negative on overflow.

Needs a current GL context.""")
tForm_X = bind('OrvaneFx', 'tForm_X', '_tForm_X@4', 'stdcall', (('index', 'int'),), 'float', """tForm_X(index: int) -> float

Window x of recorded point index (0.0 outside the buffer).""")
tForm_Y = bind('OrvaneFx', 'tForm_Y', '_tForm_Y@4', 'stdcall', (('index', 'int'),), 'float', """tForm_Y(index: int) -> float

Window y of recorded point index.""")
tForm_Z = bind('OrvaneFx', 'tForm_Z', '_tForm_Z@4', 'stdcall', (('index', 'int'),), 'float', """tForm_Z(index: int) -> float

Window depth of recorded point index.""")
tForm_Free = bind('OrvaneFx', 'tForm_Free', '_tForm_Free@0', 'stdcall', (), 'void', """tForm_Free() -> None

Releases the feedback buffer.""")
tForm_PointI = bind('OrvaneFx', 'tForm_PointI', '_tForm_PointI@8', 'stdcall', (('vector', 'handle'), ('matrix', 'handle')), 'handle', """tForm_PointI(vector: int, matrix: int) -> int

3x3 column-major product into the scratch point; returns vector.

Needs Texture_InitSystem run.

vector: an address readable for 12 bytes. matrix: an address readable for 36
bytes.""", kinds={0: (12, False), 1: (36, False)})
tForm_Point = bind('OrvaneFx', 'tForm_Point', '_tForm_Point@20', 'stdcall', (('unused1', 'int'), ('unused2', 'int'), ('unused3', 'int'), ('unused4', 'int'), ('unused5', 'int')), 'void', """tForm_Point(unused1: int, unused2: int, unused3: int, unused4: int, unused5: int) -> None

Accepts five values and does nothing.""")
Texture_Make = bind('OrvaneFx', 'Texture_Make', '_Texture_Make@12', 'stdcall', (('glName', 'int'), ('width', 'int'), ('height', 'int')), 'handle', """Texture_Make(glName: int, width: int, height: int) -> int

Wraps an existing GL texture name; makes no GL call.""", makes='texture')
Texture_Create2D = bind('OrvaneFx', 'Texture_Create2D', '_Texture_Create2D@8', 'stdcall', (('width', 'float'), ('height', 'float')), 'handle', """Texture_Create2D(width: float, height: float) -> int

New empty RGBA texture (cleared), 0 for an invalid size.

Needs a current GL context.""", makes='texture')
Texture_Load = bind('OrvaneFx', 'Texture_Load', '_Texture_Load@4', 'stdcall', (('fileName', 'string'),), 'handle', """Texture_Load(fileName: str | bytes | os.PathLike) -> int

Loads an image file, black as colour key; 0 on failure.

Needs a current GL context; Texture_InitSystem run.""", makes='texture', file_names=(0,))
Texture_LoadAdv = bind('OrvaneFx', 'Texture_LoadAdv', '_Texture_LoadAdv@8', 'stdcall', (('fileName', 'string'), ('unused', 'int')), 'handle', """Texture_LoadAdv(fileName: str | bytes | os.PathLike, unused: int) -> int

As Texture_Load.

Needs a current GL context; Texture_InitSystem run.""", makes='texture', file_names=(0,))
Convert_Bitmap = bind('OrvaneFx', 'Convert_Bitmap', '_Convert_Bitmap@12', 'stdcall', (('bitmap', 'handle'), ('width', 'unsigned'), ('height', 'unsigned')), 'address', """Convert_Bitmap(bitmap: int, width: int, height: int) -> int

FreeImage bitmap to a new RGBA buffer turned by 180 degrees, or 0.

bitmap: an image-library bitmap, whose first pointer and what it points at
must be readable, or 0.

The address comes back as an int (0 for none); orvanefx.array_at views it.""", kinds={0: (None, True)})
Texture_Grab = bind('OrvaneFx', 'Texture_Grab', '_Texture_Grab@12', 'stdcall', (('texture', 'handle'), ('x', 'float'), ('y', 'float')), 'void', """Texture_Grab(texture: int, x: float, y: float) -> None

Copies a frame-buffer rectangle into the texture (RGB).

Needs a current GL context.

texture: a texture handle that the library returned, or 0.""", kinds={0: ('texture', True)})
Texture_Upload = bind('OrvaneFx', 'Texture_Upload', '_Texture_Upload@4', 'stdcall', (('texture', 'handle'),), 'void', """Texture_Upload(texture: int) -> None

Re-sends the upload buffer of a created texture.

Needs a current GL context.

texture: a texture handle that the library returned, or 0.""", kinds={0: ('texture', True)})
Texture_Download = bind('OrvaneFx', 'Texture_Download', '_Texture_Download@4', 'stdcall', (('texture', 'handle'),), 'void', """Texture_Download(texture: int) -> None

Does nothing.

texture: a texture handle that the library returned, or 0.""", kinds={0: ('texture', True)})
Texture_Width = bind('OrvaneFx', 'Texture_Width', '_Texture_Width@4', 'stdcall', (('texture', 'handle'),), 'int', """Texture_Width(texture: int) -> int

Width in pixels.

texture: a texture handle that the library returned, or 0.""", kinds={0: ('texture', True)})
Texture_Height = bind('OrvaneFx', 'Texture_Height', '_Texture_Height@4', 'stdcall', (('texture', 'handle'),), 'int', """Texture_Height(texture: int) -> int

Height in pixels.

texture: a texture handle that the library returned, or 0.""", kinds={0: ('texture', True)})
Texture_PickRed = bind('OrvaneFx', 'Texture_PickRed', '_Texture_PickRed@12', 'stdcall', (('texture', 'handle'), ('x', 'int'), ('y', 'int')), 'int', """Texture_PickRed(texture: int, x: int, y: int) -> int

Red byte of the client copy, 0 outside it.

texture: a texture handle that the library returned, or 0.""", kinds={0: ('texture', True)})
Texture_PickGreen = bind('OrvaneFx', 'Texture_PickGreen', '_Texture_PickGreen@12', 'stdcall', (('texture', 'handle'), ('x', 'int'), ('y', 'int')), 'int', """Texture_PickGreen(texture: int, x: int, y: int) -> int

Green byte of the client copy, 0 outside it.

texture: a texture handle that the library returned, or 0.""", kinds={0: ('texture', True)})
Texture_PickBlue = bind('OrvaneFx', 'Texture_PickBlue', '_Texture_PickBlue@12', 'stdcall', (('texture', 'handle'), ('x', 'int'), ('y', 'int')), 'int', """Texture_PickBlue(texture: int, x: int, y: int) -> int

Blue byte of the client copy, 0 outside it.

texture: a texture handle that the library returned, or 0.""", kinds={0: ('texture', True)})
Texture_PickAlpha = bind('OrvaneFx', 'Texture_PickAlpha', '_Texture_PickAlpha@12', 'stdcall', (('texture', 'handle'), ('x', 'int'), ('y', 'int')), 'float', """Texture_PickAlpha(texture: int, x: int, y: int) -> float

Always 1.0.

texture: a texture handle that the library returned, or 0.""", kinds={0: ('texture', True)})
Texture_Blend = bind('OrvaneFx', 'Texture_Blend', '_Texture_Blend@8', 'stdcall', (('texture', 'handle'), ('mode', 'int')), 'int', """Texture_Blend(texture: int, mode: int) -> int

Stores the combine mode 0-6; returns it.

texture: a texture handle that the library returned, or 0.""", kinds={0: ('texture', True)})
Texture_Filter = bind('OrvaneFx', 'Texture_Filter', '_Texture_Filter@8', 'stdcall', (('texture', 'handle'), ('mode', 'int')), 'int', """Texture_Filter(texture: int, mode: int) -> int

Stores the filter mode 0-2; returns it.

texture: a texture handle that the library returned, or 0.""", kinds={0: ('texture', True)})
Texture_ColorScale = bind('OrvaneFx', 'Texture_ColorScale', '_Texture_ColorScale@8', 'stdcall', (('texture', 'handle'), ('scale', 'float')), 'handle', """Texture_ColorScale(texture: int, scale: float) -> int

Stores the RGB scale; returns the texture.

texture: a texture handle that the library returned, or 0.""", kinds={0: ('texture', True)})
Texture_Scale = bind('OrvaneFx', 'Texture_Scale', '_Texture_Scale@16', 'stdcall', (('texture', 'handle'), ('x', 'float'), ('y', 'float'), ('z', 'float')), 'handle', """Texture_Scale(texture: int, x: float, y: float, z: float) -> int

Stores the texture-matrix scale; returns the texture.

texture: a texture handle that the library returned, or 0.""", kinds={0: ('texture', True)})
Texture_Position = bind('OrvaneFx', 'Texture_Position', '_Texture_Position@16', 'stdcall', (('texture', 'handle'), ('x', 'float'), ('y', 'float'), ('z', 'float')), 'handle', """Texture_Position(texture: int, x: float, y: float, z: float) -> int

Stores the texture-matrix translation; returns the texture.

texture: a texture handle that the library returned, or 0.""", kinds={0: ('texture', True)})
Texture_Rotate = bind('OrvaneFx', 'Texture_Rotate', '_Texture_Rotate@16', 'stdcall', (('texture', 'handle'), ('x', 'float'), ('y', 'float'), ('z', 'float')), 'handle', """Texture_Rotate(texture: int, x: float, y: float, z: float) -> int

Stores the rotation in degrees about X, Y, Z; returns the texture.

texture: a texture handle that the library returned, or 0.""", kinds={0: ('texture', True)})
Texture_Clamp = bind('OrvaneFx', 'Texture_Clamp', '_Texture_Clamp@12', 'stdcall', (('texture', 'handle'), ('clampS', 'int'), ('clampT', 'int')), 'handle', """Texture_Clamp(texture: int, clampS: int, clampT: int) -> int

1 clamps to edge, anything else repeats; returns the texture.

texture: a texture handle that the library returned, or 0.""", kinds={0: ('texture', True)})
Texture_SetCoordSet = bind('OrvaneFx', 'Texture_SetCoordSet', '_Texture_SetCoordSet@8', 'stdcall', (('texture', 'handle'), ('value', 'int')), 'int', """Texture_SetCoordSet(texture: int, value: int) -> int

Stores a coordinate-set number for the host; returns it.

texture: a texture handle that the library returned, or 0.""", kinds={0: ('texture', True)})
Texture_GetCoordSet = bind('OrvaneFx', 'Texture_GetCoordSet', '_Texture_GetCoordSet@4', 'stdcall', (('texture', 'handle'),), 'int', """Texture_GetCoordSet(texture: int) -> int

The stored coordinate-set number.

texture: a texture handle that the library returned, or 0.""", kinds={0: ('texture', True)})
Texture_SetName = bind('OrvaneFx', 'Texture_SetName', '_Texture_SetName@8', 'stdcall', (('texture', 'handle'), ('value', 'int')), 'int', """Texture_SetName(texture: int, value: int) -> int

Stores an integer for the host; returns it.

texture: a texture handle that the library returned, or 0.""", kinds={0: ('texture', True)})
Texture_GetName = bind('OrvaneFx', 'Texture_GetName', '_Texture_GetName@4', 'stdcall', (('texture', 'handle'),), 'int', """Texture_GetName(texture: int) -> int

The stored integer (0 until set).

texture: a texture handle that the library returned, or 0.""", kinds={0: ('texture', True)})
Texture_InitSystem = bind('OrvaneFx', 'Texture_InitSystem', '_Texture_InitSystem@0', 'stdcall', (), 'handle', """Texture_InitSystem() -> int

Starts FreeImage, empties the binding stack; returns a new scratch point.""", makes='point')
Texture_Activate = bind('OrvaneFx', 'Texture_Activate', '_Texture_Activate@8', 'stdcall', (('texture', 'handle'), ('unit', 'int')), 'void', """Texture_Activate(texture: int, unit: int) -> None

Binds the texture on unit 0-7 and applies its settings.

Needs a current GL context; the GL extension loader started (glInitExt of
ZintuFx); Texture_InitSystem run.

texture: a texture handle that the library returned, or 0.""", kinds={0: ('texture', True)})
Texture_Off = bind('OrvaneFx', 'Texture_Off', '_Texture_Off@8', 'stdcall', (('texture', 'handle'), ('unit', 'int')), 'void', """Texture_Off(texture: int, unit: int) -> None

Unbinds unit 0-7 and disables texturing there.

Needs a current GL context; the GL extension loader started (glInitExt of
ZintuFx); Texture_InitSystem run.

texture: a texture handle that the library returned, or 0.""", kinds={0: ('texture', True)})
Texture_AllOff = bind('OrvaneFx', 'Texture_AllOff', '_Texture_AllOff@0', 'stdcall', (), 'void', """Texture_AllOff() -> None

Turns off every unit bound at the current level.

Needs a current GL context; the GL extension loader started (glInitExt of
ZintuFx); Texture_InitSystem run.""")
Texture_Push = bind('OrvaneFx', 'Texture_Push', '_Texture_Push@0', 'stdcall', (), 'void', """Texture_Push() -> None

Saves the bindings on the stack; no GL call.""")
Texture_Pop = bind('OrvaneFx', 'Texture_Pop', '_Texture_Pop@0', 'stdcall', (), 'int', """Texture_Pop() -> int

Restores the saved bindings; returns the level now current.

Needs a current GL context; the GL extension loader started (glInitExt of
ZintuFx); Texture_InitSystem run.""")
Texture_Setup = bind('OrvaneFx', 'Texture_Setup', 'Texture_Setup', 'cdecl', (('texture', 'handle'),), 'void', """Texture_Setup(texture: int) -> None

Applies the texture's settings to the selected unit.

Needs a current GL context.

texture: a texture handle that the library returned, or 0.""", kinds={0: ('texture', True)})
CreateParticle = bind('OrvaneFx', 'CreateParticle', '_CreateParticle@4', 'stdcall', (('texture', 'handle'),), 'handle', """CreateParticle(texture: int) -> int

New particle kind: alpha 1, fade 0.05, weight 0.01.

texture: a texture handle that the library returned, or 0.""", kinds={0: ('texture', True)}, makes='particle')
Particle_SetAlpha = bind('OrvaneFx', 'Particle_SetAlpha', '_Particle_SetAlpha@12', 'stdcall', (('particle', 'handle'), ('alpha', 'float'), ('fade', 'float')), 'handle', """Particle_SetAlpha(particle: int, alpha: float, fade: float) -> int

Sets opacity and fade per update; returns the particle.

particle: a particle handle that the library returned.""", kinds={0: ('particle', False)})
Particle_SetWeight = bind('OrvaneFx', 'Particle_SetWeight', '_Particle_SetWeight@8', 'stdcall', (('particle', 'handle'), ('weight', 'float')), 'handle', """Particle_SetWeight(particle: int, weight: float) -> int

Sets the weight added to vy per update; returns the particle.

particle: a particle handle that the library returned.""", kinds={0: ('particle', False)})
Particle_GetWeight = bind('OrvaneFx', 'Particle_GetWeight', '_Particle_GetWeight@4', 'stdcall', (('particle', 'handle'),), 'float', """Particle_GetWeight(particle: int) -> float

The weight.

particle: a particle handle that the library returned.""", kinds={0: ('particle', False)})
CreateValve = bind('OrvaneFx', 'CreateValve', '_CreateValve@0', 'stdcall', (), 'handle', """CreateValve() -> int

New valve with its defaults.""", makes='valve')
ValveOffset = bind('OrvaneFx', 'ValveOffset', '_ValveOffset@16', 'stdcall', (('valve', 'handle'), ('x', 'float'), ('y', 'float'), ('z', 'float')), 'handle', """ValveOffset(valve: int, x: float, y: float, z: float) -> int

Sets the offset; returns the valve.

valve: a valve handle that the library returned.""", kinds={0: ('valve', False)})
Valve_spawnType = bind('OrvaneFx', 'Valve_spawnType', '_Valve_spawnType@8', 'stdcall', (('valve', 'handle'), ('type', 'int')), 'int', """Valve_spawnType(valve: int, type: int) -> int

Sets the spawn type; returns it.

valve: a valve handle that the library returned.""", kinds={0: ('valve', False)})
Valve_particleIndex = bind('OrvaneFx', 'Valve_particleIndex', '_Valve_particleIndex@8', 'stdcall', (('valve', 'handle'), ('index', 'int')), 'int', """Valve_particleIndex(valve: int, index: int) -> int

Sets the particle index; returns it.

valve: a valve handle that the library returned.""", kinds={0: ('valve', False)})
CreateEmitter = bind('OrvaneFx', 'CreateEmitter', '_CreateEmitter@0', 'stdcall', (), 'handle', """CreateEmitter() -> int

New emitter with 255 empty valve and particle slots.""", makes='emitter')
Emitter_setValve = bind('OrvaneFx', 'Emitter_setValve', '_Emitter_setValve@12', 'stdcall', (('emitter', 'handle'), ('valve', 'handle'), ('slot', 'int')), 'int', """Emitter_setValve(emitter: int, valve: int, slot: int) -> int

Stores a valve in slot 0-254; returns the slot.

emitter: an emitter handle that the library returned. valve: a valve handle
that the library returned, or 0.""", kinds={0: ('emitter', False), 1: ('valve', True)})
Emitter_setParticle = bind('OrvaneFx', 'Emitter_setParticle', '_Emitter_setParticle@12', 'stdcall', (('emitter', 'handle'), ('particle', 'handle'), ('slot', 'int')), 'int', """Emitter_setParticle(emitter: int, particle: int, slot: int) -> int

Stores a particle in slot 0-254; returns the slot.

emitter: an emitter handle that the library returned. particle: a particle
handle that the library returned, or 0.""", kinds={0: ('emitter', False), 1: ('particle', True)})
Emitter_Spawn = bind('OrvaneFx', 'Emitter_Spawn', '_Emitter_Spawn@28', 'stdcall', (('emitter', 'handle'), ('unused1', 'float'), ('unused2', 'float'), ('unused3', 'float'), ('unused4', 'float'), ('unused5', 'float'), ('unused6', 'float')), 'handle', """Emitter_Spawn(emitter: int, unused1: float, unused2: float, unused3: float, unused4: float, unused5: float, unused6: float) -> int

Copies the emitter's slots into a new emitter.

emitter: an emitter handle that the library returned.""", kinds={0: ('emitter', False)}, makes='emitter')
Camera_Set = bind('OrvaneFx', 'Camera_Set', '_Camera_Set@24', 'stdcall', (('value1', 'float'), ('value2', 'float'), ('value3', 'float'), ('value4', 'float'), ('value5', 'float'), ('value6', 'float')), 'void', """Camera_Set(value1: float, value2: float, value3: float, value4: float, value5: float, value6: float) -> None

Stores six camera values.""")
part = bind('OrvaneFx', 'part', '_part@28', 'stdcall', (('kind', 'handle'), ('x', 'float'), ('y', 'float'), ('z', 'float'), ('vx', 'float'), ('vy', 'float'), ('vz', 'float')), 'handle', """part(kind: int, x: float, y: float, z: float, vx: float, vy: float, vz: float) -> int

Spawns a live particle; 0 when the list is full.

kind: a particle handle that the library returned.""", kinds={0: ('particle', False)}, makes='particle')
Particle_Update = bind('OrvaneFx', 'Particle_Update', '_Particle_Update@0', 'stdcall', (), 'void', """Particle_Update() -> None

Advances, fades and removes live particles.""")
Render_Particle2D = bind('OrvaneFx', 'Render_Particle2D', '_Render_Particle2D@0', 'stdcall', (), 'void', """Render_Particle2D() -> None

Draws live particles as additive textured squares.

Needs a current GL context; the GL extension loader started (glInitExt of
ZintuFx); Texture_InitSystem run.""")
Entity_Make = bind('OrvaneFx', 'Entity_Make', '_Entity_Make@0', 'stdcall', (), 'handle', """Entity_Make() -> int

New empty entity.""", makes='entity')
Entity_Position = bind('OrvaneFx', 'Entity_Position', '_Entity_Position@16', 'stdcall', (('entity', 'handle'), ('x', 'float'), ('y', 'float'), ('z', 'float')), 'handle', """Entity_Position(entity: int, x: float, y: float, z: float) -> int

Stores the position; returns the entity.

entity: an entity handle that the library returned.""", kinds={0: ('entity', False)})
Entity_Rotate = bind('OrvaneFx', 'Entity_Rotate', '_Entity_Rotate@16', 'stdcall', (('entity', 'handle'), ('x', 'float'), ('y', 'float'), ('z', 'float')), 'handle', """Entity_Rotate(entity: int, x: float, y: float, z: float) -> int

Stores the rotation; returns the entity.

entity: an entity handle that the library returned.""", kinds={0: ('entity', False)})
Entity_Move = bind('OrvaneFx', 'Entity_Move', '_Entity_Move@16', 'stdcall', (('entity', 'handle'), ('x', 'float'), ('y', 'float'), ('z', 'float')), 'void', """Entity_Move(entity: int, x: float, y: float, z: float) -> None

Does nothing.

entity: an entity handle that the library returned.""", kinds={0: ('entity', False)})
Entity_Surface = bind('OrvaneFx', 'Entity_Surface', '_Entity_Surface@12', 'stdcall', (('entity', 'handle'), ('surface', 'handle'), ('slot', 'int')), 'handle', """Entity_Surface(entity: int, surface: int, slot: int) -> int

Replaces slot or appends; returns the surface.

entity: an entity handle that the library returned. surface: a surface
handle that the library returned, or 0.""", kinds={0: ('entity', False), 1: ('surface', True)})
Entity_GetSurface = bind('OrvaneFx', 'Entity_GetSurface', '_Entity_GetSurface@8', 'stdcall', (('entity', 'handle'), ('slot', 'int')), 'handle', """Entity_GetSurface(entity: int, slot: int) -> int

Surface in slot 0-2554, 0 if empty.

entity: an entity handle that the library returned.""", kinds={0: ('entity', False)})
Surface_Make = bind('OrvaneFx', 'Surface_Make', '_Surface_Make@0', 'stdcall', (), 'handle', """Surface_Make() -> int

New surface.""", makes='surface')
Surface_SetVerts = bind('OrvaneFx', 'Surface_SetVerts', '_Surface_SetVerts@12', 'stdcall', (('surface', 'handle'), ('vertices', 'address'), ('count', 'int')), 'handle', """Surface_SetVerts(surface: int, vertices: buffer | int, count: int) -> int

Host array of count x 3 floats; returns the surface.

surface: a surface handle that the library returned.

vertices: a buffer of 32-bit floats of at least 12 bytes per count, or None.

Address arguments take any contiguous buffer (array.array, bytearray, numpy
or ctypes array) of the element type given, a ctypes pointer or an int
address; a buffer is checked against the bytes the call uses, a pointer or
address for being readable. A surface holds the buffer objects of its arrays
(and keeps them from being resized) until they are replaced; memory behind a
pointer or an address is the host's to keep.""", buffers={1: ('keep', 12, 2, True, 'float32')}, kinds={0: ('surface', False)})
Surface_SetTris = bind('OrvaneFx', 'Surface_SetTris', '_Surface_SetTris@12', 'stdcall', (('surface', 'handle'), ('triangles', 'address'), ('count', 'int')), 'handle', """Surface_SetTris(surface: int, triangles: buffer | int, count: int) -> int

Host array of count x 3 ints; returns the surface.

surface: a surface handle that the library returned.

triangles: a buffer of 32-bit signed ints of at least 12 bytes per count, or
None.

Address arguments take any contiguous buffer (array.array, bytearray, numpy
or ctypes array) of the element type given, a ctypes pointer or an int
address; a buffer is checked against the bytes the call uses, a pointer or
address for being readable. A surface holds the buffer objects of its arrays
(and keeps them from being resized) until they are replaced; memory behind a
pointer or an address is the host's to keep.""", buffers={1: ('keep', 12, 2, True, 'int32')}, kinds={0: ('surface', False)})
Surface_SetNormals = bind('OrvaneFx', 'Surface_SetNormals', '_Surface_SetNormals@8', 'stdcall', (('surface', 'handle'), ('normals', 'address')), 'address', """Surface_SetNormals(surface: int, normals: buffer | int) -> int

Host array of unit normals; returns the address.

surface: a surface handle that the library returned.

normals: a buffer of 32-bit floats (3 floats per vertex, checked when
tangents are made), or None.

Address arguments take any contiguous buffer (array.array, bytearray, numpy
or ctypes array) of the element type given, a ctypes pointer or an int
address; a buffer is checked against the bytes the call uses, a pointer or
address for being readable. A surface holds the buffer objects of its arrays
(and keeps them from being resized) until they are replaced; memory behind a
pointer or an address is the host's to keep.

The address comes back as an int (0 for none); orvanefx.array_at views it.""", buffers={1: ('keep', 0, None, True, 'float32')}, kinds={0: ('surface', False)})
Surface_SetColors = bind('OrvaneFx', 'Surface_SetColors', '_Surface_SetColors@8', 'stdcall', (('surface', 'handle'), ('colors', 'address')), 'address', """Surface_SetColors(surface: int, colors: buffer | int) -> int

Host colour array; returns the address.

surface: a surface handle that the library returned.

colors: a buffer (any layout: nothing reads it), or None.

Address arguments take any contiguous buffer (array.array, bytearray, numpy
or ctypes array) of the element type given, a ctypes pointer or an int
address; a buffer is checked against the bytes the call uses, a pointer or
address for being readable. A surface holds the buffer objects of its arrays
(and keeps them from being resized) until they are replaced; memory behind a
pointer or an address is the host's to keep.

The address comes back as an int (0 for none); orvanefx.array_at views it.""", buffers={1: ('keep', 0, None, True, None)}, kinds={0: ('surface', False)})
Surface_SetCoords = bind('OrvaneFx', 'Surface_SetCoords', '_Surface_SetCoords@12', 'stdcall', (('surface', 'handle'), ('coords', 'address'), ('set', 'int')), 'int', """Surface_SetCoords(surface: int, coords: buffer | int, set: int) -> int

Host array of 3 floats per vertex for set 0-127; returns the set.

surface: a surface handle that the library returned.

coords: a buffer of 32-bit floats (3 floats per vertex, checked for set 0
when tangents are made), or None.

Address arguments take any contiguous buffer (array.array, bytearray, numpy
or ctypes array) of the element type given, a ctypes pointer or an int
address; a buffer is checked against the bytes the call uses, a pointer or
address for being readable. A surface holds the buffer objects of its arrays
(and keeps them from being resized) until they are replaced; memory behind a
pointer or an address is the host's to keep.""", buffers={1: ('keep', 0, None, True, 'float32')}, kinds={0: ('surface', False)})
Surface_GenTangents = bind('OrvaneFx', 'Surface_GenTangents', '_Surface_GenTangents@4', 'stdcall', (('surface', 'handle'),), 'void', """Surface_GenTangents(surface: int) -> None

Generates per-vertex tangents (x, y, z, handedness).

surface: a surface handle that the library returned.""", kinds={0: ('surface', False)})
Entity_GenTangents = bind('OrvaneFx', 'Entity_GenTangents', '_Entity_GenTangents@4', 'stdcall', (('entity', 'handle'),), 'void', """Entity_GenTangents(entity: int) -> None

Surface_GenTangents for each surface of the entity.

entity: an entity handle that the library returned.""", kinds={0: ('entity', False)})
Surface_GetTangents = bind('OrvaneFx', 'Surface_GetTangents', '_Surface_GetTangents@4', 'stdcall', (('surface', 'handle'),), 'address', """Surface_GetTangents(surface: int) -> int

Address of the tangent array (4 floats per vertex), 0 before generation;
valid until the next generation.

surface: a surface handle that the library returned.

The address comes back as an int (0 for none); orvanefx.array_at views it.""", kinds={0: ('surface', False)})
GetFrustum = bind('OrvaneFx', 'GetFrustum', '_GetFrustum@0', 'stdcall', (), 'void', """GetFrustum() -> None

Takes the six planes from GL's projection and modelview matrices.

Needs a current GL context.""")
PointInFrustum = bind('OrvaneFx', 'PointInFrustum', '_PointInFrustum@12', 'stdcall', (('x', 'float'), ('y', 'float'), ('z', 'float')), 'int', """PointInFrustum(x: float, y: float, z: float) -> int

1 inside, 0 outside.""")
SphereInFrustum = bind('OrvaneFx', 'SphereInFrustum', '_SphereInFrustum@16', 'stdcall', (('x', 'float'), ('y', 'float'), ('z', 'float'), ('radius', 'float')), 'int', """SphereInFrustum(x: float, y: float, z: float, radius: float) -> int

1 inside or intersecting, 0 outside.""")
SphereDistFrustum = bind('OrvaneFx', 'SphereDistFrustum', '_SphereDistFrustum@16', 'stdcall', (('x', 'float'), ('y', 'float'), ('z', 'float'), ('radius', 'float')), 'float', """SphereDistFrustum(x: float, y: float, z: float, radius: float) -> float

Near-plane distance plus radius, 0.0 outside.""")
CubeInFrustum = bind('OrvaneFx', 'CubeInFrustum', '_CubeInFrustum@16', 'stdcall', (('x', 'float'), ('y', 'float'), ('z', 'float'), ('size', 'float')), 'int', """CubeInFrustum(x: float, y: float, z: float, size: float) -> int

1 inside or intersecting, 0 outside; size is half the edge.""")
SphereFrustumState = bind('OrvaneFx', 'SphereFrustumState', '_SphereFrustumState@16', 'stdcall', (('x', 'float'), ('y', 'float'), ('z', 'float'), ('radius', 'float')), 'int', """SphereFrustumState(x: float, y: float, z: float, radius: float) -> int

0 outside, 1 intersecting, 2 inside.""")
CubeFrustumState = bind('OrvaneFx', 'CubeFrustumState', '_CubeFrustumState@16', 'stdcall', (('x', 'float'), ('y', 'float'), ('z', 'float'), ('size', 'float')), 'int', """CubeFrustumState(x: float, y: float, z: float, size: float) -> int

0 outside, 1 intersecting, 2 inside.""")
glInitExt = bind('ZintuFx', 'glInitExt', '_glInitExt@0', 'stdcall', (), 'int', """glInitExt() -> int

Starts GLEW; 1 if it started and texture compression or depth textures
exist.

Needs a current GL context.""")
vv = bind('ZintuFx', 'vv', '_vv@0', 'stdcall', (), 'int', """vv() -> int

1 if ARB_depth_texture is offered.""")
glSupportsS3TC = bind('ZintuFx', 'glSupportsS3TC', '_glSupportsS3TC@0', 'stdcall', (), 'int', """glSupportsS3TC() -> int

1 if S3_s3tc is offered.""")
glSupportsNiceMip = bind('ZintuFx', 'glSupportsNiceMip', '_glSupportsNiceMip@0', 'stdcall', (), 'int', """glSupportsNiceMip() -> int

1 if SGIS_generate_mipmap is offered.""")
glSupportsMultiTexture = bind('ZintuFx', 'glSupportsMultiTexture', '_glSupportsMultiTexture@0', 'stdcall', (), 'int', """glSupportsMultiTexture() -> int

1 if ARB_multitexture is offered.""")
glSupportsNVPoint = bind('ZintuFx', 'glSupportsNVPoint', '_glSupportsNVPoint@0', 'stdcall', (), 'int', """glSupportsNVPoint() -> int

1 if NV_point_sprite is offered.""")
glSupportsNVA = bind('ZintuFx', 'glSupportsNVA', '_glSupportsNVA@0', 'stdcall', (), 'int', """glSupportsNVA() -> int

1 if NV_element_array is offered.""")
glSupportsVBO = bind('ZintuFx', 'glSupportsVBO', '_glSupportsVBO@0', 'stdcall', (), 'int', """glSupportsVBO() -> int

1 if ARB_vertex_buffer_object is offered.""")
glVertexObjectSupport = bind('ZintuFx', 'glVertexObjectSupport', '_glVertexObjectSupport@0', 'stdcall', (), 'int', """glVertexObjectSupport() -> int

Second name of glSupportsVBO.""")
glSupportsVertexBlend = bind('ZintuFx', 'glSupportsVertexBlend', '_glSupportsVertexBlend@0', 'stdcall', (), 'int', """glSupportsVertexBlend() -> int

1 if ARB_vertex_blend is offered.""")
glComp1 = bind('ZintuFx', 'glComp1', '_glComp1@0', 'stdcall', (), 'int', """glComp1() -> int

Always 0.""")
glActiveTexUnit = bind('ZintuFx', 'glActiveTexUnit', '_glActiveTexUnit@4', 'stdcall', (('unit', 'unsigned'),), 'void', """glActiveTexUnit(unit: int) -> None

glActiveTextureARB(unit); unit is GL_TEXTURE0 + n.

Needs a current GL context; the GL extension loader started (glInitExt of
ZintuFx).""")
glClientActiveTexUnit = bind('ZintuFx', 'glClientActiveTexUnit', '_glClientActiveTexUnit@4', 'stdcall', (('unit', 'unsigned'),), 'void', """glClientActiveTexUnit(unit: int) -> None

glClientActiveTextureARB(unit).

Needs a current GL context; the GL extension loader started (glInitExt of
ZintuFx).""")
glBindBufferObj = bind('ZintuFx', 'glBindBufferObj', '_glBindBufferObj@8', 'stdcall', (('target', 'unsigned'), ('buffer', 'unsigned')), 'void', """glBindBufferObj(target: int, buffer: int) -> None

glBindBufferARB.

Needs a current GL context; the GL extension loader started (glInitExt of
ZintuFx).""")
glGetBufferParObj = bind('ZintuFx', 'glGetBufferParObj', '_glGetBufferParObj@12', 'stdcall', (('target', 'unsigned'), ('pname', 'unsigned'), ('params', 'address')), 'void', """glGetBufferParObj(target: int, pname: int, params: buffer | int) -> None

glGetBufferParameterivARB.

Needs a current GL context; the GL extension loader started (glInitExt of
ZintuFx).

params: a writable buffer of 32-bit signed ints of at least 4 bytes.

Address arguments take any contiguous buffer (array.array, bytearray, numpy
or ctypes array) of the element type given, a ctypes pointer or an int
address; a buffer is checked against the bytes the call uses, a pointer or
address for being readable. A surface holds the buffer objects of its arrays
(and keeps them from being resized) until they are replaced; memory behind a
pointer or an address is the host's to keep.""", buffers={2: ('write', 4, None, False, 'int32')})
glBufferDataObj = bind('ZintuFx', 'glBufferDataObj', '_glBufferDataObj@16', 'stdcall', (('target', 'unsigned'), ('size', 'int'), ('data', 'address'), ('usage', 'unsigned')), 'void', """glBufferDataObj(target: int, size: int, data: buffer | int, usage: int) -> None

glBufferDataARB.

Needs a current GL context; the GL extension loader started (glInitExt of
ZintuFx).

data: a buffer of at least size bytes, or None.

Address arguments take any contiguous buffer (array.array, bytearray, numpy
or ctypes array) of the element type given, a ctypes pointer or an int
address; a buffer is checked against the bytes the call uses, a pointer or
address for being readable. A surface holds the buffer objects of its arrays
(and keeps them from being resized) until they are replaced; memory behind a
pointer or an address is the host's to keep.""", buffers={2: ('read', 1, 1, True, None)})
glBufferSubDataObj = bind('ZintuFx', 'glBufferSubDataObj', '_glBufferSubDataObj@16', 'stdcall', (('target', 'unsigned'), ('offset', 'int'), ('size', 'int'), ('data', 'address')), 'void', """glBufferSubDataObj(target: int, offset: int, size: int, data: buffer | int) -> None

glBufferSubData (OpenGL 1.5 core).

Needs a current GL context; the GL extension loader started (glInitExt of
ZintuFx).

data: a buffer of at least size bytes.

Address arguments take any contiguous buffer (array.array, bytearray, numpy
or ctypes array) of the element type given, a ctypes pointer or an int
address; a buffer is checked against the bytes the call uses, a pointer or
address for being readable. A surface holds the buffer objects of its arrays
(and keeps them from being resized) until they are replaced; memory behind a
pointer or an address is the host's to keep.""", buffers={3: ('read', 1, 2, False, None)})
glDeleteBuffersObj = bind('ZintuFx', 'glDeleteBuffersObj', '_glDeleteBuffersObj@8', 'stdcall', (('count', 'int'), ('buffers', 'address')), 'void', """glDeleteBuffersObj(count: int, buffers: buffer | int) -> None

glDeleteBuffersARB.

Needs a current GL context; the GL extension loader started (glInitExt of
ZintuFx).

buffers: a buffer of 32-bit unsigned ints of at least 4 bytes per count.

Address arguments take any contiguous buffer (array.array, bytearray, numpy
or ctypes array) of the element type given, a ctypes pointer or an int
address; a buffer is checked against the bytes the call uses, a pointer or
address for being readable. A surface holds the buffer objects of its arrays
(and keeps them from being resized) until they are replaced; memory behind a
pointer or an address is the host's to keep.""", buffers={1: ('read', 4, 0, False, 'uint32')})
glGenBuffersObj = bind('ZintuFx', 'glGenBuffersObj', '_glGenBuffersObj@8', 'stdcall', (('count', 'int'), ('buffers', 'address')), 'void', """glGenBuffersObj(count: int, buffers: buffer | int) -> None

glGenBuffersARB.

Needs a current GL context; the GL extension loader started (glInitExt of
ZintuFx).

buffers: a writable buffer of 32-bit unsigned ints of at least 4 bytes per
count.

Address arguments take any contiguous buffer (array.array, bytearray, numpy
or ctypes array) of the element type given, a ctypes pointer or an int
address; a buffer is checked against the bytes the call uses, a pointer or
address for being readable. A surface holds the buffer objects of its arrays
(and keeps them from being resized) until they are replaced; memory behind a
pointer or an address is the host's to keep.""", buffers={1: ('write', 4, 0, False, 'uint32')})
glIsBufferObj = bind('ZintuFx', 'glIsBufferObj', '_glIsBufferObj@4', 'stdcall', (('buffer', 'unsigned'),), 'int', """glIsBufferObj(buffer: int) -> int

glIsBufferARB as 0 or 1.

Needs a current GL context; the GL extension loader started (glInitExt of
ZintuFx).""")
glMapBufferObj = bind('ZintuFx', 'glMapBufferObj', '_glMapBufferObj@8', 'stdcall', (('target', 'unsigned'), ('access', 'unsigned')), 'address', """glMapBufferObj(target: int, access: int) -> int

glMapBufferARB; the mapped address.

Needs a current GL context; the GL extension loader started (glInitExt of
ZintuFx).

The address comes back as an int (0 for none); orvanefx.array_at views it.""")
glUnmapBufferObj = bind('ZintuFx', 'glUnmapBufferObj', '_glUnmapBufferObj@4', 'stdcall', (('target', 'unsigned'),), 'int', """glUnmapBufferObj(target: int) -> int

glUnmapBufferARB as 0 or 1.

Needs a current GL context; the GL extension loader started (glInitExt of
ZintuFx).""")
glLockArrays = bind('ZintuFx', 'glLockArrays', '_glLockArrays@8', 'stdcall', (('first', 'int'), ('count', 'int')), 'void', """glLockArrays(first: int, count: int) -> None

glLockArraysEXT.

Needs a current GL context; the GL extension loader started (glInitExt of
ZintuFx).""")
glUnlockArrays = bind('ZintuFx', 'glUnlockArrays', '_glUnlockArrays@8', 'stdcall', (('unused1', 'int'), ('unused2', 'int')), 'void', """glUnlockArrays(unused1: int, unused2: int) -> None

glUnlockArraysEXT; both arguments ignored.

Needs a current GL context; the GL extension loader started (glInitExt of
ZintuFx).""")
glRadialFog = bind('ZintuFx', 'glRadialFog', '_glRadialFog@0', 'stdcall', (), 'void', """glRadialFog() -> None

Fog by radial eye distance (NV_fog_distance).

Needs a current GL context.""")
speed = bind('ZintuFx', 'speed', '_speed@0', 'stdcall', (), 'int', """speed() -> int

Always 53.""")
ShuffleString = bind('ZintuFx', 'ShuffleString', '_ShuffleString@4', 'stdcall', (('text', 'string'),), 'string', """ShuffleString(text: str | bytes) -> bytes

Copy with every byte exchanged in turn with byte 3 (strings under 3 bytes
unchanged; null as empty); owned by the library until the next call.""")
streamFile = bind('ZintuFx', 'streamFile', '_streamFile@12', 'stdcall', (('fileName', 'string'), ('buffer', 'address'), ('count', 'int')), 'int', """streamFile(fileName: str | bytes | os.PathLike, buffer: buffer | int, count: int) -> int

Copies up to count bytes (none if count < 1) of a regular file into buffer;
1 if it opened, 0 if not, if it is no regular file, or fileName is null or
buffer is null with count > 0.

buffer: a writable buffer of at least count bytes, or None.

Address arguments take any contiguous buffer (array.array, bytearray, numpy
or ctypes array) of the element type given, a ctypes pointer or an int
address; a buffer is checked against the bytes the call uses, a pointer or
address for being readable. A surface holds the buffer objects of its arrays
(and keeps them from being resized) until they are replaced; memory behind a
pointer or an address is the host's to keep.""", buffers={1: ('write', 1, 2, True, None)}, file_names=(0,))

__all__ = [
    'Render_Color',
    'Render_BlendMode',
    'Render_AlphaTest',
    'Render_Begin',
    'Render_End',
    'Render_LineSize',
    'Render_Line',
    'Render_PointSize',
    'Render_Point',
    'Render_TriFast',
    'Render_QuadFast',
    'Render_Quad',
    'Render3D_Point',
    'Render3D_PointFast',
    'Color_Rgb',
    'Color_Alpha',
    'glDepthMaskOn',
    'glDepthMaskOff',
    'Zintu_PushState',
    'Zintu_PopState',
    'tForm_Begin',
    'tForm_End',
    'tForm_X',
    'tForm_Y',
    'tForm_Z',
    'tForm_Free',
    'tForm_PointI',
    'tForm_Point',
    'Texture_Make',
    'Texture_Create2D',
    'Texture_Load',
    'Texture_LoadAdv',
    'Convert_Bitmap',
    'Texture_Grab',
    'Texture_Upload',
    'Texture_Download',
    'Texture_Width',
    'Texture_Height',
    'Texture_PickRed',
    'Texture_PickGreen',
    'Texture_PickBlue',
    'Texture_PickAlpha',
    'Texture_Blend',
    'Texture_Filter',
    'Texture_ColorScale',
    'Texture_Scale',
    'Texture_Position',
    'Texture_Rotate',
    'Texture_Clamp',
    'Texture_SetCoordSet',
    'Texture_GetCoordSet',
    'Texture_SetName',
    'Texture_GetName',
    'Texture_InitSystem',
    'Texture_Activate',
    'Texture_Off',
    'Texture_AllOff',
    'Texture_Push',
    'Texture_Pop',
    'Texture_Setup',
    'CreateParticle',
    'Particle_SetAlpha',
    'Particle_SetWeight',
    'Particle_GetWeight',
    'CreateValve',
    'ValveOffset',
    'Valve_spawnType',
    'Valve_particleIndex',
    'CreateEmitter',
    'Emitter_setValve',
    'Emitter_setParticle',
    'Emitter_Spawn',
    'Camera_Set',
    'part',
    'Particle_Update',
    'Render_Particle2D',
    'Entity_Make',
    'Entity_Position',
    'Entity_Rotate',
    'Entity_Move',
    'Entity_Surface',
    'Entity_GetSurface',
    'Surface_Make',
    'Surface_SetVerts',
    'Surface_SetTris',
    'Surface_SetNormals',
    'Surface_SetColors',
    'Surface_SetCoords',
    'Surface_GenTangents',
    'Entity_GenTangents',
    'Surface_GetTangents',
    'GetFrustum',
    'PointInFrustum',
    'SphereInFrustum',
    'SphereDistFrustum',
    'CubeInFrustum',
    'SphereFrustumState',
    'CubeFrustumState',
    'glInitExt',
    'vv',
    'glSupportsS3TC',
    'glSupportsNiceMip',
    'glSupportsMultiTexture',
    'glSupportsNVPoint',
    'glSupportsNVA',
    'glSupportsVBO',
    'glVertexObjectSupport',
    'glSupportsVertexBlend',
    'glComp1',
    'glActiveTexUnit',
    'glClientActiveTexUnit',
    'glBindBufferObj',
    'glGetBufferParObj',
    'glBufferDataObj',
    'glBufferSubDataObj',
    'glDeleteBuffersObj',
    'glGenBuffersObj',
    'glIsBufferObj',
    'glMapBufferObj',
    'glUnmapBufferObj',
    'glLockArrays',
    'glUnlockArrays',
    'glRadialFog',
    'speed',
    'ShuffleString',
    'streamFile',
]
