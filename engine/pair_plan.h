#pragma once
// The one place the route of a pair (or of one file) is decided, from the
// names and, for .bmp files, the headers, each read once:
//   Desktop  the desktop program's path: two 24-bit bitmaps read band by
//            band (its numbers to the last bit, the field's from the same
//            pass), or its own refusal of the pair with its message;
//   Decoded  both files decoded whole and compared with the field's
//            metrics (the desktop numbers too for two 8-bit RGB images).
// compare, diff, report, histogram, the Python module and Dask all act on
// the route this gives; none decides it again: they ask the questions
// below, and only ComparePlannedPair (file_pair.cpp) switches on the route.
#include <memory>
#include <string>

#include "measures/stream_compare.h"

enum class Route { Desktop, Decoded };

struct PairPlan {
    Route route = Route::Desktop;
    // Desktop, two .bmp files: the files as the plan opened them, headers
    // read, for the comparison to go on with; null where opening failed
    // (the comparison then meets the same failure with its message).
    std::unique_ptr<BitmapFileStream> original;
    std::unique_ptr<BitmapFileStream> manipulated;
};

// The route the names alone give: Decoded for two files the decoders read
// that are not both .bmp files, else Desktop, which PlanPair may still turn
// into Decoded by the headers. Reads nothing.
Route RouteByNames(const std::string& originalPath, const std::string& manipulatedPath);

// The route of a pair. Two .bmp files go the desktop program's way unless
// their headers show a depth it refuses (not 24 bits, with pixels), in the
// order it would judge them: then they are decoded.
PairPlan PlanPair(const std::string& originalPath, const std::string& manipulatedPath);

// The route of one file for the commands that read one (histogram): a .bmp
// file the desktop program takes (or refuses with its own message) is
// Desktop, one of another depth or another decoded format is Decoded; a
// name no decoder reads is Desktop, for the loader's message.
Route PlanFile(const std::string& path);

// The questions the commands ask of the route.

// Whether pairs against one original may share it loaded once (a run of
// several pairs): those the names send the desktop program's way. Reads
// nothing.
bool SharesLoadedOriginal(const std::string& originalPath, const std::string& manipulatedPath);

// Whether the planned pair is two 24-bit bitmaps of one size the desktop
// program takes, opened by the plan: its pixels may be read band by band
// from both files, never held whole (diff's pictures).
bool StreamsAsDesktop(const PairPlan& plan);

// Whether a pair whose decoding failed (or whose decoded images cannot be
// compared) is still compared the desktop program's way, for its numbers
// and its own refusal (report): so it is when the names send it there.
bool FallsBackToDesktop(const std::string& originalPath, const std::string& manipulatedPath);

// Whether one file's counts come from its decoder (CountChannels, for
// histogram's table) rather than as the desktop program counts them.
bool DecodesFile(const std::string& path);

// Whether one file is a .bmp file counted band by band from the file as
// the desktop program counts it (histogram); any other is decoded whole,
// its failure worded by the decoders.
bool CountsAsDesktopBitmap(const std::string& path);
