#pragma once
// Installers made before the program became one file: a loader whose ELF
// image is followed by a packed run-time (magic "MTRVRUN2"), then the
// design data. They still work as they are; this tool only tells them apart
// so that it can say what to do for the one-file program.

#include <cstdint>

constexpr char kLoaderRunTimeMagic[8] = {'M', 'T', 'R', 'V', 'R', 'U', 'N', '2'};

// Whether the program part of file Fd (its first ProgramEnd bytes) is a
// loader with its run-time after its ELF image.
bool CarriesLoaderRunTime(int Fd, int64_t ProgramEnd);
