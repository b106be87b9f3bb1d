#pragma once
// The Qt application of the window tests: created once, on Qt's offscreen platform unless the
// environment names another one.

#include "platform/gui/Forms.h"

#include <string>

TApplication& TestApplication();

class QImage;

// Pictures that tests keep for a person to look at all go to one folder of the build:
// <build>/test-artifacts. Saves the picture there as a PNG file of that name (the folder is
// made when missing); true when it was saved.
bool SaveTestArtifact(const QImage& picture, const std::string& fileName);
// Where SaveTestArtifact puts a file of that name.
std::string TestArtifactPath(const std::string& fileName);
