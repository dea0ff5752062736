#pragma once
// A source PNG too large to decode whole, reduced while libpng reads it.
#include <QImage>

#include <cstdint>
#include <string>

// Each row, its colours multiplied by its opacity, is added into boxes of kx × ky source
// pixels (whole numbers, so the reduced picture is still at least twice minWidth × minHeight
// where the source is), so memory holds one source row and the reduced picture. Returns it as
// ARGB32_Premultiplied; a null image when the file is interlaced (its rows are complete only
// at the last pass) or when the row and the reduced picture would not fit in budget bytes.
// Throws plm::DecodeError for a file libpng cannot read.
QImage ReducePngWhileReading(const std::string& path, int minWidth, int minHeight, uint64_t budget);
