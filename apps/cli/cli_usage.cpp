/*
 * Builds quorvexcl's --help text: the per-switch lines, then the guide line.
 */
#include "apps/cli/cli_usage.h"

#include "apps/cli/manual/switch_render.h"

std::string CliUsageText(const std::string& guideLine) { return CliUsageBody() + guideLine; }
