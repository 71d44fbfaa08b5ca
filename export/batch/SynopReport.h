#pragma once

// SYNOP surface observations (FM 12): one station's report line from its readings, and the
// readings themselves from the station's sensors at the observation time. Groups whose value is
// not available, or does not fit its digits, are written as missing ("/").

#include <QString>
#include <optional>

// The observation of one station; an empty value is not available.
struct TSynopReadings {
    double UtcTime = 0;  // whole hour: 00 and 12 UTC add the extreme temperatures
    std::optional<double> Precipitation24h;
    std::optional<double> Precipitation3h;
    std::optional<double> WindDirection;  // degrees
    std::optional<double> WindSpeed;      // m/s
    std::optional<double> Temperature;
    std::optional<double> DewPoint;  // measured, else computed from humidity and temperature
    std::optional<double> Humidity;
    std::optional<double> Pressure;
    std::optional<double> Pressure3hAgo;
    std::optional<double> SeaLevelPressure;  // measured, else reduced from the station pressure
    std::optional<double> MaxTemperature24h;
    std::optional<double> MinTemperature24h;
    std::optional<double> Radiation24h;  // J/m², the time integral of the global radiation
};

float DewPointMagnus(float humidity, float temperature);
double ReducePressureToSeaLevel(double temperature, double altitude, double pressure);

// Section 1 and section 3 ("333 ...") of a station with its five-digit index.
QString BuildSynopReportLine(const QString& wmoId, double altitude, const TSynopReadings& r);
