#include "support/MovieTesting.h"

#include "support/SupportScript.h"

std::string WriteMovie(const std::string& path, const MovieSpec& spec)
{
    std::string arguments = "'" + path + "'";
    for (uint32_t value :
         {spec.width, spec.height, spec.frames, spec.rate_num, spec.rate_den, spec.sound_rate, spec.channels}) {
        arguments += " " + std::to_string(value);
    }
    arguments += spec.difference ? " diff" : " whole";
    if (spec.damaged >= 0) {
        arguments += " " + std::to_string(spec.damaged);
    }
    return RunSupportScript("make_movie.py", arguments);
}
