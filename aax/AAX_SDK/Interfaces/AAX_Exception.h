// The library's exceptions and the checked result that throws them. Exceptions never leave a
// host-facing operation: the entry points catch them and answer a result code.
#pragma once

#include "AAX_Errors.h"

#include <set>
#include <string>

namespace AAX
{
namespace Exception
{
    // Base of the library's exceptions: description, function, line and the full text.
    class Any
    {
    public:
        Any (std::string description, std::string function = {}, std::string line = {});
        virtual ~Any() = default;

        const std::string& Description() const noexcept { return mDescription; }
        const std::string& Function() const noexcept    { return mFunction; }
        const std::string& Line() const noexcept        { return mLine; }
        // Description, then " func:" and the function, then " line:" and the line, each when not empty.
        const std::string& What() const noexcept        { return mWhat; }

    private:
        std::string mDescription, mFunction, mLine, mWhat;
    };

    // A result code that was not accepted.
    class ResultError : public Any
    {
    public:
        explicit ResultError (AAX_Result result, std::string function = {}, std::string line = {});
        AAX_Result Result() const noexcept { return mResult; }

    private:
        AAX_Result mResult;
    };

    // An ACF status raised inside a wrapper, such as a null object from a successful query.
    class ACFError : public Any
    {
    public:
        explicit ACFError (ACFRESULT status);
        ACFRESULT Status() const noexcept { return mStatus; }

    private:
        ACFRESULT mStatus;
    };
} // namespace Exception
} // namespace AAX

// Holds the last accepted result; assigning any other result traces it and throws
// AAX::Exception::ResultError. Starts with 0 as its only accepted code. One thread at a time.
class AAX_CheckedResult
{
public:
    AAX_CheckedResult() = default;
    AAX_CheckedResult (AAX_Result result);               // same as assigning it

    AAX_CheckedResult& operator= (AAX_Result result);    // throws for an unaccepted result
    void AddAcceptedResult (AAX_Result result);          // accepts one more code
    void ResetAcceptedResults();                         // back to {0}
    void Clear();                                        // current result and last error back to 0

    AAX_Result Result() const noexcept    { return mResult; }     // current result
    AAX_Result LastError() const noexcept { return mLastError; }  // last unaccepted result
    operator AAX_Result() const noexcept  { return mResult; }

private:
    AAX_Result mResult = AAX_SUCCESS;
    AAX_Result mLastError = AAX_SUCCESS;
    std::set<AAX_Result> mAccepted { AAX_SUCCESS };
};
