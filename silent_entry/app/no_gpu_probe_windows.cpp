// Qt's Windows platform probes the graphics adapters once per process, when
// it places the first top-level window (QWindowsWindow's calcPosition asks
// forcedScreenForGLWindow, which runs GpuDescription::detect(); again after a
// display or settings change). The probe is a workaround for laptops with
// two graphics chips (QTBUG-50371): where an AMD adapter is the default one
// beside another, creating an OpenGL context on a screen of the other chip
// crashed, so Qt moves windows to the AMD card's screen. It asks Direct3D 9:
// it loads d3d9.dll and creates an IDirect3D9, which under Wine builds a
// wined3d adapter on an OpenGL context of its own, about half of the start-up
// of a bare Qt program there.
//
// Mutefield's Qt is built without OpenGL, so none of its windows can be an
// OpenGL window and the screen the probe would pick never matters. The
// program answers Direct3DCreate9 itself, as Direct3D does where it cannot
// be created: with null. Qt's probe then finds no adapter
// (QDirect3D9Handle::isValid()), detect() names no screen,
// forcedScreenForGLWindow returns null and calcPosition keeps the position
// the window asked for, as on a machine without Direct3D 9; the platform's
// native gpu() and gpuList() answer empty. Qt itself is left as built: the
// bare yardstick of the benchmarks, linked the ordinary way, keeps its probe.
//
// This file is one of the program's own objects, which the linker reads
// before any library, so Qt's reference finds this definition and d3d9's
// import library is never taken: the program does not import d3d9.dll.

#include <windows.h>
#include <d3d9.h>

IDirect3D9* WINAPI Direct3DCreate9(UINT /*sdk_version*/) { return nullptr; }
