// Tracked memory, small blocks, arena heaps and block arrays.
#pragma once

#include "core/types.h"

// One block of an arena heap; the first block of a chain is the heap's handle.
struct MMHeapBlock;
using MMHeap = MMHeapBlock*;

// First block of a block array; elements never move once created.
struct MMBlockArrayBlock;
using MMBlockArray = MMBlockArrayBlock*;

// Tracked allocator. Every allocation fails with 602 until MMLeakInit has run.
void MMLeakInit();
void* MMTrackedCalloc(size_t count, size_t size, int32_t line, const char* sourcePath);
void* MMTrackedMalloc(size_t size, int32_t line, const char* sourcePath);
void MMTrackedFree(void* pointer);
int32_t MMGetBlockCount();
void MMDumpBlocks();

// Small blocks: the records of the library. flags bit 0 asks for zero fill.
MMHandle MMNewSmall(size_t size, uint32_t flags, int32_t line, const char* sourcePath);
int MMIsBadSmall(MMHandle handle);
void MMFreeSmall(MMHandle handle);
void* MMGetSmallPointer(MMHandle handle);

// Arena heaps: objects are cut by bumping a pointer (8-byte aligned), come out zero-filled and
// are freed with the heap.
ErrorNumber MMCreateHeap(MMHeap* heapOut, uint32_t capacity, int32_t line, const char* name,
                         int registerHeap);
ErrorNumber MMAllocateBlockInHeap(MMHeap heap, int32_t size, void** pointerOut);
// The same without the zero fill, for a caller that cuts the block further and clears each piece
// as it uses it: memory it never uses is never written, so never taken from the system.
ErrorNumber MMAllocateUnclearedInHeap(MMHeap heap, int32_t size, void** pointerOut);
void MMDestroyHeap(MMHeap heap);
int32_t MMGetHeapCount();
int32_t MMCountHeapBlocks(MMHeap heap);
void MMDumpHeaps();

// Block arrays.
ErrorNumber MMCreateBlockArray(int32_t initialCount, int32_t growCount, uint32_t elementSize,
                               int zeroFill, MMBlockArray* arrayOut, int32_t line,
                               const char* sourcePath);
ErrorNumber MMBlockArrayElement(MMBlockArray array, int32_t index, void** elementOut, int32_t line,
                                const char* sourcePath);
ErrorNumber MMBlockArrayAppend(MMBlockArray array, void** elementOut);
ErrorNumber MMBlockArrayCount(MMBlockArray array, int32_t* countOut);
ErrorNumber MMFreeBlockArray(MMBlockArray array);
