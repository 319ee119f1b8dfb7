// The developer's trace log. Every writer does nothing while the log is closed.
#pragma once

#include <cstdarg>

#include "core/types.h"

void LogOpenDefault();
void LogOpen(const char* title, const char* defaultName, const char* filter);
void LogClose();
int LogIsOpen();
void LogWrite(const void* bytes, int32_t count);
void LogWriteString(const char* text);
void LogText(const char* text);
void LogPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
void LogNumber(int32_t value);
void LogHexDump(const void* bytes, int32_t count);
