#pragma once

// The serial-port items of the sonde menus and the sonde parameter list of QVParams.txt.

#include <QString>
#include <QStringList>

constexpr int SondeMenuPorts = 32;          // COM1 .. COM32 in each sonde menu
constexpr int SondeMenuCheckedPorts = 8;    // items whose use by open windows is marked

// The ports the sonde menus offer: the setting ScanString's list while ScanMode is above 0,
// else the ports found at start.
QStringList SondeMenuPortList();

// Whether "COM" + n is one of the port names (whole names: COM1 is not found in COM12).
bool PortNamed(const QStringList& portNames, int n);

// The digits of a menu caption as a port number; 1 when it has none.
int PortOfCaption(const QString& caption);

// Fields of line n of the sonde parameter list ("n=long name;short name;unit;min;max").
QString GetSondeParamLongName(int n);
QString GetSondeParamShortName(int n);
QString GetSondeParamUnit(int n);
// 0 when the field is empty or not a number.
float GetSondeParamScaleMin(int n);
// 1 when the field is empty (or n unknown), 50 when it is not a number.
float GetSondeParamScaleMax(int n);
