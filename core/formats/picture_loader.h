#pragma once
// The desktop program's loader: the reader of each kind the format table
// gives it, chosen by the file's extension.
#include <string>

#include "desktop/picture.h"

class InputFile;

// Fills the picture from the file, choosing the reader by extension.
// Throws CitraError with the loader's message; the picture then keeps its content.
void LoadPicture(Picture& picture, const std::string& path);

// The same from an input already opened (a file, or bytes in memory), read
// as a file with this extension (without the dot) would be.
void LoadPicture(Picture& picture, InputFile& input, const std::string& extension);

// True when LoadPicture reads the path with the bitmap reader (a .bmp name,
// in any case), by the format table.
bool IsBitmapFilePath(const std::string& path);
