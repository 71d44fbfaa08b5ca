#pragma once

// The pictures the built-in pages refer to under the web root: the database overview's bars
// (redbar.bmp, greenbar.bmp) and the navigation bar's logo (zuvlogo.png).

#include <QString>

// Writes the pictures that are missing from webRoot; pictures already there (a site's own) stay.
// False when one could not be written.
bool WriteWebRootPictures(const QString& webRoot);
