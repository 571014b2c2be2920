// What the UI engine is started with.
#pragma once

#include <string>
#include <vector>

namespace tarnel::host {

struct EngineLaunchSettings {
  std::wstring assetDirectory;
  std::wstring icuDataFile;
  std::wstring applicationLibrary;
  std::string entryPoint;  // empty: the application's default entry point
  std::vector<std::string> entryArguments;

  // The paths of a deliverable whose engine files live in dataDirectory, relative to the
  // program; the entry-point arguments stay empty.
  static EngineLaunchSettings ForDataDirectory(const std::wstring& dataDirectory);
};

inline EngineLaunchSettings EngineLaunchSettings::ForDataDirectory(
    const std::wstring& dataDirectory) {
  EngineLaunchSettings settings;
  settings.assetDirectory = dataDirectory + L"\\assets";
  settings.icuDataFile = dataDirectory + L"\\icudtl.dat";
  settings.applicationLibrary = dataDirectory + L"\\app.so";
  return settings;
}

}  // namespace tarnel::host
