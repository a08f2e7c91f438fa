#pragma once

// Abstract iteration over a container. T is the type Current refers to and N the
// container's node type: First (and Last) return the node they moved to, null
// when the container is empty. A new iterator stands nowhere until First or Last.
template<class T, class N>
class KiIterator
{
public:
    virtual ~KiIterator() = default;

    virtual N* First() = 0;
    virtual void Next() = 0;
    virtual bool IsDone() const = 0;
    virtual T& Current() = 0;
};

template<class T, class N>
class KiBidirectionalIterator : public KiIterator<T, N>
{
public:
    virtual N* Last() = 0;
    virtual void Previous() = 0;
};
