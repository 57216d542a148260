% Sums the squares
function total = squares(n)
    total = 0;
    for i = 1:n
        total = total + i^2;
    end
    if total > 100
        disp('large');
    end
end
