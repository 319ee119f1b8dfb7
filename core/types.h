// Basic value types shared by every layer (platform, PDF library, engine, front ends).
#pragma once

#include <cstddef>
#include <cstdint>

// Result of every library and engine operation; 0 is success.
using ErrorNumber = uint32_t;

// 16.16 fixed point: 0x10000 is 1.0.
using Fixed = int32_t;

// A tracked small block; the handle is the record's address. Null is the only bad handle.
using MMHandle = void*;

// Window handle of the user-interface layer (null: no window).
struct UIWindowRec;
using UIWindow = UIWindowRec*;

// Module whose dialog templates a front end registered (null: the main program's).
using UIModule = const void*;

// Every allocation and report names the caller's source line and file.
#define SRC_LINE_FILE __LINE__, __FILE__
