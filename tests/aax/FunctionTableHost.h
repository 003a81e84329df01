// A host built as plain tables of function pointers in slot order (component factory,
// controller V1, host services V1), with no C++ class behind them: it proves the library calls
// the host through the slots the host contract fixes, not through its own headers' names.
#pragma once

#include "AAX_ACF.h"

#include <string>
#include <vector>

namespace aaxtest
{
class FunctionTableHost
{
public:
    FunctionTableHost();

    IACFUnknown* Host();                         // the host object (answers factory and controller V1)

    struct Call { std::string object; int slot; }; // which table and slot the library called
    std::vector<Call> calls;
    std::vector<std::string> traces;             // texts the host-services trace slot received
    std::vector<int> postedFields;               // field indices the post slot received
    int references = 0;                          // counted on every object of this host

    // An object: the table pointer first, as the platform's C++ ABI lays out a polymorphic object.
    struct Object
    {
        const void* const* table;
        FunctionTableHost* host;
        const char* name;
    };

    Object hostObject, factory, controller, hostServices; // the four objects, each with its own table
};
} // namespace aaxtest
