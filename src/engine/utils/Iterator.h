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

// The forward iterator that range-based for uses on the linked containers.
// Walk names the container (Container) and node (Node) types, steps from a
// node (Next(container, node)) and gives what the loop sees of a node
// (View(node)); the null node is the end.
template<class Walk>
class KcNodeIterator
{
public:
    typedef typename Walk::Container Container;
    typedef typename Walk::Node Node;

    KcNodeIterator(const Container& container, Node* node) : m_p_container(&container), m_p_node(node) {}

    decltype(auto) operator*() const { return Walk::View(*m_p_node); }
    KcNodeIterator& operator++()
    {
        m_p_node = Walk::Next(*m_p_container, m_p_node);
        return *this;
    }
    bool operator==(const KcNodeIterator& other) const { return m_p_node == other.m_p_node; }

private:
    const Container* m_p_container;
    Node* m_p_node;
};
