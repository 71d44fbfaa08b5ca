#pragma once

// Telmara telemetry centres deliver measured values as XML with French element names:
// "Donnees" holds "DonneesAsset" elements (one measuring site each: "Asset" name, "Date" with
// the attributes Annee, Mois, Jour, Heures, Minutes, Secondes, and "Mesure" elements with
// "Capteur" and the value "Enrichie" or else "Brute"). Each measurement becomes one block of a
// .MIS import into the station and sensor that TelmaraStations.txt and TelmaraSensors.txt (or
// the names in the workspace) map asset and device to.

#include <QString>
#include <QStringList>
#include <optional>

// The .MIS block lines of a Telmara text for the workspace, one list per asset; none, and why in
// error, when the text is not well-formed XML.
QList<QStringList> TelmaraBlockLines(int workspace, const QString& xml, QString& error);

// Imports the file (or lines given in its place). The result is empty when at least one
// measurement was imported, "-" and the reason when the file cannot be read or no measurement
// could be imported (each failed block is also reported in the alarm and message list).
QString ImportTelmaraXml(int workspace, const QString& fileName, const std::optional<QStringList>& lines);
