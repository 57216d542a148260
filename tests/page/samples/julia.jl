# Sum of squares
function squares(n::Int)
    total = 0
    for i in 1:n
        total += i^2
    end
    return total
end

println("sum: ", squares(10))
