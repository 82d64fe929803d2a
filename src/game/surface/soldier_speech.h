// The ground soldiers' speech bank: three voice sets of three speakers, registered at start-up
// (the files are opened when a line is first spoken).
#pragma once
#include <string>
#include <vector>

#include "audio/speech.h"

extern SpeechBank ground_speech;

struct SoldierSpeechFile {
    std::string file;
    int key;
    int category;
};
// Every registration of the table in order: 753 files.
std::vector<SoldierSpeechFile> soldier_speech_files();
